/*
 * Checks the SVG icon code from text to pixels. The first tests work on strings: colour tokens are
 * swapped for a tint, the root start tag is located, and the root's size is dropped from the
 * tinted text. The fixture tests then write small SVG files to a folder of their own, load them
 * tinted or mirrored, and draw the resulting raster to a bitmap to read single pixels. They also
 * compare raster identity to see when a loaded icon is reused. The last two tests cover the
 * spinner: its angle step, and the arc and track it draws.
 */
#include "tests/desktop/kit/kitFixture.h"

#include "desktop/kit/activitySpinner.h"
#include "desktop/kit/svgIcons.h"
#include "glimra/gfx/canvas.h"

#include <fstream>

using namespace vantor::desktop;
using glimra::ui::Image;
using vantor::test::hex;

namespace {

// Gives a test a temporary folder that exists before the test body runs and is removed with its
// contents afterwards.
class SvgIconsTest : public vantor::test::KitFixture {
protected:
    // Binary mode keeps line ends exactly as given. The stream is a temporary, so it is flushed
    // and closed at the end of that statement and a loader can read the file as soon as this
    // returns.
    std::filesystem::path write(const std::string& name, const std::string& text)
    {
        const auto file = folder / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    /** The image's pixel as unpremultiplied 0xAARRGGBB. */
    static std::uint32_t pixel(const Image& image, int x, int y)
    {
        glimra::gfx::Bitmap bitmap = glimra::gfx::Bitmap::allocate(image.width(), image.height());
        glimra::gfx::Canvas canvas(bitmap);
        canvas.drawImage(image.raster(), 0, 0);
        return bitmap.pixel(x, y);
    }
    /** Whether some pixel of the image has the colour's RGB at a visible alpha. */
    static bool showsColour(const Image& image, std::uint32_t color)
    {
        // Searches the whole image because the shipped icons differ in shape, so no single pixel
        // is sure to be painted in all of them.
        glimra::gfx::Bitmap bitmap = glimra::gfx::Bitmap::allocate(image.width(), image.height());
        glimra::gfx::Canvas canvas(bitmap);
        canvas.drawImage(image.raster(), 0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const std::uint32_t p = bitmap.pixel(x, y);
                // An alpha of 0x80 is about half coverage. Fainter pixels, such as antialiased
                // edges, don't count as showing the colour.
                if ((p >> 24) >= 0x80 && vantor::test::nearColour(p, color))
                    return true;
            }
        return false;
    }

    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("vantor-kit-icons-" + std::to_string(::getpid()));
    // Creates the folder as a side effect of member initialisation. Members are initialised in
    // declaration order, so this must stay below folder; above it, the constructor would read a
    // path that isn't built yet.
    struct Made {
        explicit Made(const std::filesystem::path& f) { std::filesystem::create_directories(f); }
    } made { folder };
    ~SvgIconsTest() override { std::filesystem::remove_all(folder); }
};

} // namespace

// Runs the cases with two alphas and expects the same text: 0xFF4D9DE0 and 0x804D9DE0 both come
// out as #4d9de0, six lower-case digits.
TEST(SvgTint, ReplacesWholeColourTokensOnly)
{
    struct Case {
        const char* fragment;
        const char* tinted;
    };
    // A plain search for #000 would turn #0000ff into #4d9de00ff, and one for black would turn
    // blackboard into #4d9de0board. The cases pin that a token has to end where the colour ends,
    // and that black matches in either letter case.
    const Case cases[] = {
        { R"(<path fill="currentColor"/>)", R"(<path fill="#4d9de0"/>)" },
        { R"(<path fill="#000"/>)", R"(<path fill="#4d9de0"/>)" },
        { R"(<path fill="#000000" stroke="#000"/>)", R"(<path fill="#4d9de0" stroke="#4d9de0"/>)" },
        // Longer colours that start with zeros are other colours: left alone.
        { R"(<path fill="#0000ff" stroke="#00000080"/>)", R"(<path fill="#0000ff" stroke="#00000080"/>)" },
        { R"(<path style="fill:black;stroke:Black"/>)", R"(<path style="fill:#4d9de0;stroke:#4d9de0"/>)" },
        { R"(<g id="blackboard" fill="black"/>)", R"(<g id="blackboard" fill="#4d9de0"/>)" },
        // The inserted colour is never scanned again.
        { "currentColorcurrentColor", "#4d9de0#4d9de0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        EXPECT_EQ(tintSvgFragment(c.fragment, 0xFF4D9DE0), c.tinted);
        EXPECT_EQ(tintSvgFragment(c.fragment, 0x804D9DE0), c.tinted) << "the alpha is dropped";
    }
}

// The range found is half open: begin is the index of the '<' and end that of the closing '>'
// itself. For the case with the comment, which is 14 characters long, begin is 14 and end is 18,
// so the substring is "<svg".
TEST(SvgTint, FindsTheRootStartTagPastPrologueAndQuotedBrackets)
{
    struct Case {
        std::string text;
        std::string tag; // empty: none found
    };
    const Case cases[] = {
        { R"(<svg viewBox="0 0 4 4"><g/></svg>)", R"(<svg viewBox="0 0 4 4")" },
        { "<?xml version=\"1.0\"?>\n<svg a=\"1\">x</svg>", R"(<svg a="1")" },
        { "<!-- a > b --><svg>x</svg>", "<svg" },
        { "<!DOCTYPE svg [ <!ENTITY e \"<>\"> ]>\n<svg id='a>b'>x</svg>", "<svg id='a>b'" },
        { R"(<svg data-note="1 > 0" width="3">x</svg>)", R"(<svg data-note="1 > 0" width="3")" },
        { "<svgx/>", "" },          // another element
        { "<svg a=\"unterminated>", "" },
        { "no markup", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tag = findSvgStartTag(c.text);
        if (c.tag.empty()) {
            EXPECT_FALSE(tag.has_value());
            // Nothing was found, as expected, so the range checks below have no value to read.
            continue;
        }
        ASSERT_TRUE(tag.has_value());
        EXPECT_EQ(c.text.substr(tag->begin, tag->end - tag->begin), c.tag);
        EXPECT_EQ(c.text[tag->end], '>');
    }
}

// An attribute goes together with the white space before it, which is why the case with line
// breaks keeps a single break before stroke-width. That name ends in width but must survive, as
// must the size of the inner rect and the width inside the leading comment.
TEST(SvgTint, TintedIconsLoseOnlyTheRootsDoubleQuotedSize)
{
    struct Case {
        const char* svg;
        const char* tinted;
    };
    const Case cases[] = {
        { R"(<svg width="16" height="16" viewBox="0 0 16 16" fill="currentColor"><rect width="4" height="4"/></svg>)",
            R"(<svg viewBox="0 0 16 16" fill="#4d9de0"><rect width="4" height="4"/></svg>)" },
        { "<svg\n  width=\"24\"\n  height=\"24\"\n  stroke-width=\"2\">x</svg>", "<svg\n  stroke-width=\"2\">x</svg>" },
        { R"(<svg width='16' height="16">x</svg>)", R"(<svg width='16'>x</svg>)" }, // single quotes stay
        { R"(<?xml version="1.0"?><!-- width="9" --><svg width="1" note="a>b">x</svg>)",
            R"(<?xml version="1.0"?><!-- width="9" --><svg note="a>b">x</svg>)" },
        { R"(<rect width="4" fill="currentColor"/>)", R"(<rect width="4" fill="#4d9de0"/>)" }, // no root: only tinted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.svg);
        EXPECT_EQ(tintedSvgText(c.svg, 0xFF4D9DE0), c.tinted);
    }
}

TEST_F(SvgIconsTest, MirroredIconsDrawBothCopiesWhateverComesBeforeTheRoot)
{
    // A bar at the left edge of a 16 x 16 view, set black on the root.
    const std::string body = R"(<rect x="0" y="0" width="4" height="16"/>)";
    const auto file = write("bar.svg",
        "<?xml version=\"1.0\"?>\n<!-- a comment > with a bracket -->\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\" "
        "fill=\"#000000\">"
            + body + "</svg>");
    // The view of 16 units becomes 32 pixels, so one unit is 2 pixels. The 4-unit bar covers x 0
    // to 8 and its mirror image x 24 to 32, which puts the probes at 2 and 29 inside the bars and
    // the one at 16 between them.
    const Image image = loadMirroredSvgIcon(file, 0xFF4D9DE0, 0xFFFF9F0A, 32);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.width(), 32);
    EXPECT_EQ(pixel(image, 2, 16), 0xFF4D9DE0u) << "the icon itself, on the left";
    EXPECT_EQ(pixel(image, 29, 16), 0xFFFF9F0Au) << "its mirror image, on the right";
    EXPECT_EQ(pixel(image, 16, 16) >> 24, 0u) << "nothing in between";

    // The root start tag is there, but without an end tag the loader has to give an invalid image
    // instead of a partial one.
    EXPECT_FALSE(loadMirroredSvgIcon(write("open.svg", "<svg viewBox=\"0 0 4 4\">" + body), 0xFF000000, 0, 16)
                     .isValid())
        << "no </svg>";
    EXPECT_FALSE(loadMirroredSvgIcon(folder / "missing.svg", 0xFF000000, 0, 16).isValid());
    EXPECT_FALSE(loadTintedSvgIcon(folder / "missing.svg", 0xFF000000, 16).isValid());
}

// Rows and strips that are rebuilt often ask for the same icons again: each
// file, colour and size is read and rasterised once, and a file that could not
// be read is tried again.
TEST_F(SvgIconsTest, AnIconIsRasterisedOnceForEachColourAndSize)
{
    // The rect fills the whole view, so a probe in the middle of the image meets the tint.
    const auto file = write("dot.svg", R"(<svg viewBox="0 0 4 4"><rect width="4" height="4" fill="currentColor"/></svg>)");
    const Image first = loadTintedSvgIcon(file, 0xFFFF0000, 16);
    ASSERT_TRUE(first.isValid());
    // Compares the identity of the raster, not its pixels. A second rasterisation would look the
    // same but fail here.
    EXPECT_EQ(loadTintedSvgIcon(file, 0xFFFF0000, 16).raster().impl(), first.raster().impl()) << "the same raster again";

    const Image blue = loadTintedSvgIcon(file, 0xFF0000FF, 16);
    EXPECT_NE(blue.raster().impl(), first.raster().impl());
    EXPECT_EQ(pixel(blue, 16, 16), 0xFF0000FFu);
    EXPECT_EQ(pixel(first, 16, 16), 0xFFFF0000u);
    // A size of 24 gives 48 pixels and 16 gives 32, so a tinted icon has two pixels for each unit
    // of size. The probes at 16, 16 above are therefore at the centre.
    EXPECT_EQ(loadTintedSvgIcon(file, 0xFFFF0000, 24).width(), 48);
    // File, first colour and size are the same as for first, so this fails if mirrored and tinted
    // icons share an entry.
    EXPECT_NE(loadMirroredSvgIcon(file, 0xFFFF0000, 0, 16).raster().impl(), first.raster().impl());

    const auto later = folder / "later.svg";
    // Has to be asked before the file exists: if the failure were remembered, the same call after
    // the write would fail too.
    EXPECT_FALSE(loadTintedSvgIcon(later, 0xFFFF0000, 16).isValid());
    write("later.svg", R"(<svg viewBox="0 0 4 4"><rect width="4" height="4" fill="currentColor"/></svg>)");
    EXPECT_TRUE(loadTintedSvgIcon(later, 0xFFFF0000, 16).isValid()) << "a failed read is not kept";
}

// Every icon the client loads is shipped, loads, and takes the tint.
TEST_F(SvgIconsTest, EveryShippedIconLoadsAndTints)
{
    // The list is kept by hand. An icon added to the client is covered once its name is added
    // here.
    const char* icons[] = { "search.svg", "tasks.svg", "success.svg", "warning.svg", "error.svg", "info.svg",
        "gitBranch.svg", "gitTag.svg", "gitRemote.svg", "gitRepo.svg", "refresh.svg", "terminal.svg", "sidebar.svg",
        "openRepo.svg", "newRepo.svg", "cloneUrl.svg", "recentRepos.svg", "vantor-logo.svg", "vantor-text.svg" };
    const auto assets = vantor::test::assetsDir();
    for (const char* icon : icons) {
        SCOPED_TRACE(icon);
        ASSERT_TRUE(std::filesystem::is_regular_file(assets / icon));
        const Image tinted = loadTintedSvgIcon(assets / icon, 0xFF4D9DE0, 16);
        ASSERT_TRUE(tinted.isValid());
        EXPECT_EQ(tinted.width(), 32);
        EXPECT_TRUE(showsColour(tinted, 0xFF4D9DE0));
        // The two halves get different colours, so finding the second one shows that the mirrored
        // copy was drawn and not just the icon.
        const Image mirrored = loadMirroredSvgIcon(assets / icon, 0xFFFF9F0A, 0xFF52C759, 20);
        ASSERT_TRUE(mirrored.isValid());
        EXPECT_TRUE(showsColour(mirrored, 0xFF52C759));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(assets / "LICENSE-tabler-icons.txt"));
}

// 72 steps of 5 degrees make 360, which is kept as 360 and not turned into 0; the step after it
// gives 5. The values are small whole numbers, exact in a float, so they can be compared without a
// tolerance.
TEST(ActivitySpinnerAngle, TurnsFiveDegreesAndWrapsAfterAFullTurn)
{
    float angle = 0;
    for (int tick = 1; tick <= 72; ++tick) {
        angle = advanceSpinnerAngle(angle);
        EXPECT_EQ(angle, tick == 72 ? 360.0f : 5.0f * tick) << tick;
    }
    EXPECT_EQ(advanceSpinnerAngle(angle), 5.0f);
}

TEST_F(SvgIconsTest, SpinnerImageDrawsTheArcFromItsStartAngle)
{
    // With the centre near 20, 20 and y growing downwards, the probe at 39, 21 lies about 4
    // degrees into the arc and the one at 29, 36 about 60 degrees.
    const Image frame = renderSpinnerImage(0, 40);
    ASSERT_TRUE(frame.isValid());
    const std::uint32_t accent = palette()[15];
    // From 0° (the right) clockwise to 90° (the bottom) is arc; the top is only the faint track.
    for (auto [x, y] : { std::pair { 39, 21 }, { 29, 36 } }) {
        const std::uint32_t arc = pixel(frame, x, y);
        EXPECT_TRUE(vantor::test::nearColour(arc, accent)) << hex(arc);
        EXPECT_GE(arc >> 24, 0xC0u) << hex(arc);
    }
    const std::uint32_t top = pixel(frame, 20, 0);
    // The tolerance is wider because the track is faint: at an alpha near 0x30, one step of a
    // premultiplied channel is about 5 steps once unpremultiplied.
    EXPECT_TRUE(vantor::test::nearColour(top, palette()[13], 6)) << hex(top);
    EXPECT_LE(top >> 24, 0x3Cu);
    EXPECT_GT(top >> 24, 0x20u);
}
