/*
 * Checks the text side of the drawing library: opening typefaces, choosing weights, measuring,
 * drawing, and finding faces through fontconfig. A Typeface is opened from a file or found by the
 * font manager, may be set to a weight, and is combined with a size into a ScaledFont, which
 * measures and draws. Widths are compared with those FreeType gives directly, and drawn text with
 * the bounds that were measured for it. The fixture selects a private set of fonts before each
 * test, so what the font manager finds does not depend on the machine.
 */
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/fontManager.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/gfx/textBlob.h"
#include "tests/glimra/gfx/privateFonts.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <climits>
#include <thread>
#include <vector>

using namespace glimra::gfx;
using vantor::test::assetPath;

namespace {

// Opens the two faces that the tests share: Inter, which has a weight axis, and JetBrains Mono,
// which has none.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantor::test::usePrivateFontConfig();
        inter = Typeface::fromFile(assetPath("Inter-Variable.ttf"));
        mono = Typeface::fromFile(assetPath("JetBrainsMono-Regular.ttf"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // faces without checking them.
        ASSERT_TRUE(inter);
        ASSERT_TRUE(mono);
    }

    Typeface inter;
    Typeface mono;
};

// Advance widths straight from FreeType, unhinted, at `size` pixels per em.
std::vector<float> freetypeAdvances(const std::string& path, std::u32string_view text, float size,
    std::optional<int> weight = {}, int faceIndex = 0)
{
    // Opens a library and a face of its own on each call, so the reference values share no state
    // with the code under test.
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    EXPECT_EQ(FT_New_Face(library, path.c_str(), faceIndex, &face), 0);
    // Only the weight axis is changed; each other axis gets its default, because the call takes a
    // value for every axis. Coordinates are 16.16 fixed point, so 700 is passed as 700 << 16.
    if (weight) {
        FT_MM_Var* master;
        FT_Get_MM_Var(face, &master);
        std::vector<FT_Fixed> coords(master->num_axis);
        for (FT_UInt i = 0; i < master->num_axis; ++i)
            coords[i] = master->axis[i].tag == FT_MAKE_TAG('w', 'g', 'h', 't') ? FT_Fixed(*weight) << 16
                                                                              : master->axis[i].def;
        FT_Set_Var_Design_Coordinates(face, master->num_axis, coords.data());
        FT_Done_MM_Var(library, master);
    }
    // FreeType takes the size in 64ths of a point, and at 72 dpi a point is a pixel: 13.5 becomes
    // 864. A width of 0 means the same as the height.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 72, 72);
    std::vector<float> out;
    for (char32_t c : text) {
        FT_Load_Char(face, c, FT_LOAD_NO_HINTING);
        // The linear advance is in 16.16 fixed point and is not rounded to whole pixels, unlike a
        // hinted advance.
        out.push_back(float(face->glyph->linearHoriAdvance) / 65536.0f);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

// Maps characters to glyphs one to one and then asks for the widths, with no kerning or shaping,
// as the FreeType helper does. Both buffers need one entry per character.
std::vector<float> ourAdvances(const ScaledFont& font, std::u32string_view text)
{
    std::vector<GlyphId> glyphs(text.size());
    std::vector<float> widths(text.size());
    font.unicharsToGlyphs(text, glyphs);
    font.glyphWidths(glyphs, widths);
    return widths;
}

// The painted pixels' bounding box, or an empty rectangle.
RectF inkedArea(const Bitmap& bitmap)
{
    // Starts empty and grows by one pixel square at a time. Joining to an empty rectangle has to
    // give the other one, or each area would stretch to the origin.
    RectF area;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (alphaOf(bitmap.pixel(x, y)) > 0)
                area = area.join({ float(x), float(y), float(x + 1), float(y + 1) });
    return area;
}

} // namespace

TEST_F(Fonts, AdvanceWidthsMatchFreeType)
{
    std::u32string text = U"Wafer é Ж 0123 ,.-";
    struct Case {
        const char* file;
        float size;
        std::optional<int> weight;
    };
    const Case cases[] = {
        { "Inter-Variable.ttf", 13, {} },
        { "Inter-Variable.ttf", 13.5f, 700 },
        { "Inter-Variable.ttf", 20, 250 },
        { "JetBrainsMono-Regular.ttf", 12, {} },
        { "JetBrainsMono-Bold.ttf", 11, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << " " << c.size << " " << c.weight.value_or(0));
        Typeface face = Typeface::fromFile(assetPath(c.file));
        if (c.weight)
            face = face.withWeight(*c.weight);
        // Comes after the weight is applied, so it catches both a file that did not open and a
        // weight that could not be set.
        ASSERT_TRUE(face);
        auto expected = freetypeAdvances(assetPath(c.file), text, c.size, c.weight);
        auto actual = ourAdvances(ScaledFont(face, c.size), text);
        for (std::size_t i = 0; i < text.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 0.01f) << "character " << i;
    }
}

TEST_F(Fonts, AdvanceWidthsOfACjkFaceMatchFreeTypesLoadedGlyphs)
{
    // A CFF face of 65,535 glyphs: its advances come from its metrics table,
    // and must be those of the glyphs FreeType loads and renders.
    vantor::test::SystemCjkFonts cjk;
    FcConfig* config = FcInitLoadConfigAndFonts();
    ASSERT_TRUE(config);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans CJK SC:weight=200"));
    // Both substitutions have to run before the match: fontconfig expects a pattern completed by
    // its rules and defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    ASSERT_TRUE(match);
    FcChar8* file = nullptr;
    // One font file can hold several faces, so the path alone does not name the one that matched.
    // The index stays 0 if the match does not give one.
    int index = 0;
    ASSERT_EQ(FcPatternGetString(match, FC_FILE, 0, &file), FcResultMatch);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    // Copied because the string belongs to the matched pattern and is gone once that pattern is
    // destroyed.
    const std::string path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);

    const std::u32string text = U"初始提交: 添加文件 张三 「中文注释」 Wafer 0123";
    Typeface face = Typeface::fromFile(path, index);
    ASSERT_TRUE(face) << path << " " << index;
    for (float size : { 12.0f, 13.0f, 21.5f }) {
        SCOPED_TRACE(size);
        auto expected = freetypeAdvances(path, text, size, {}, index);
        auto actual = ourAdvances(ScaledFont(face, size), text);
        for (std::size_t i = 0; i < text.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 0.01f) << "character " << i;
    }
}

TEST_F(Fonts, HeavierWeightsWidenText)
{
    ASSERT_TRUE(inter.hasWeightAxis());
    EXPECT_FALSE(mono.hasWeightAxis()); // static weights only
    // Asking a static face for another weight gives an empty typeface, not the face unchanged.
    EXPECT_FALSE(mono.withWeight(700));

    float previous = 0;
    // In ascending order, since each width must exceed the one before it.
    for (int weight : { 100, 400, 600, 900 }) {
        Typeface face = inter.withWeight(weight);
        EXPECT_EQ(face.style().weight, weight);
        EXPECT_EQ(face.familyName(), "Inter");
        float width = ScaledFont(face, 13).measureText("Repository history");
        EXPECT_GT(width, previous) << weight;
        previous = width;
    }
    // Beyond the axis the weight is clamped: as wide as the heaviest.
    EXPECT_FLOAT_EQ(ScaledFont(inter.withWeight(1000), 13).measureText("Repository history"),
        ScaledFont(inter.withWeight(900), 13).measureText("Repository history"));
}

TEST_F(Fonts, HeavierWeightsPaintMoreInk)
{
    auto inkOf = [](const Typeface& face) {
        Bitmap bitmap = Bitmap::allocate(120, 30);
        Canvas(bitmap).drawText("Commit", 4, 20, ScaledFont(face, 16), Paint(0xff000000));
        // The text is black, so its colour bytes are all zero and the sum adds up only the alpha,
        // which is the amount of ink.
        long sum = 0;
        for (auto byte : bitmap.readRgba())
            sum += byte;
        return sum;
    };
    // Evaluated from left to right, so this is the light ink times 3, then halved: half as much
    // ink again. Writing 3 / 2 in brackets would make it 1.
    EXPECT_GT(inkOf(inter.withWeight(800)), inkOf(inter.withWeight(300)) * 3 / 2);
}

TEST_F(Fonts, MetricsScaleWithSize)
{
    FontMetrics small = ScaledFont(inter, 10).metrics();
    FontMetrics large = ScaledFont(inter, 20).metrics();
    // y grows downwards from the baseline, so the ascent is negative and the descent positive.
    EXPECT_LT(small.ascent, 0);
    EXPECT_GT(small.descent, 0);
    EXPECT_GE(small.leading, 0);
    EXPECT_NEAR(large.ascent, small.ascent * 2, 1e-4);
    EXPECT_NEAR(large.descent, small.descent * 2, 1e-4);
    EXPECT_GT(small.height(), 10); // ascender and descender together exceed the em
    EXPECT_LT(small.height(), 15);
    EXPECT_EQ(ScaledFont().metrics().height(), 0); // no typeface, no metrics
}

TEST_F(Fonts, DrawnTextStaysInsideItsInkBounds)
{
    ScaledFont font(inter, 24);
    RectF ink;
    float advance = font.measureText("Hg", &ink);
    // The last glyph's ink may reach a little past its advance, hence the allowance of 2 pixels.
    EXPECT_GT(advance, ink.right - 2);
    EXPECT_LT(ink.top, 0);    // the H rises above the baseline
    EXPECT_GT(ink.bottom, 0); // the g descends below it

    Bitmap bitmap = Bitmap::allocate(80, 50);
    Canvas(bitmap).drawText("Hg", 10, 35, font, Paint(0xff000000));
    RectF painted = inkedArea(bitmap);
    // Ink bounds are relative to the start of the baseline, so they are moved to the point where
    // the text was drawn. The tolerance of 1.5 allows for edges that only partly cover a pixel.
    RectF expected = ink.offset(10, 35);
    EXPECT_NEAR(painted.left, expected.left, 1.5);
    EXPECT_NEAR(painted.right, expected.right, 1.5);
    EXPECT_NEAR(painted.top, expected.top, 1.5);
    EXPECT_NEAR(painted.bottom, expected.bottom, 1.5);
}

TEST_F(Fonts, MissingCharactersGetGlyphZeroAndSpacesNoInk)
{
    // Glyph 0 is what a font uses for a character it does not have.
    EXPECT_EQ(inter.glyphForChar(0x2500), 0); // box drawing: not in Inter
    EXPECT_NE(mono.glyphForChar(0x2500), 0);
    // Starts out non-empty to show that measuring overwrites it, even when there is no ink to
    // report.
    RectF ink { 1, 1, 2, 2 };
    EXPECT_GT(ScaledFont(inter, 13).measureText("   ", &ink), 0);
    EXPECT_TRUE(ink.isEmpty());
    EXPECT_EQ(ScaledFont().measureText("abc"), 0);
}

TEST_F(Fonts, TextBlobDrawsEachRunInItsFont)
{
    TextBlobBuilder builder;
    // Reserves room for one glyph on a baseline at 0. The caller fills in the glyph and its x
    // position afterwards.
    auto first = builder.allocRunPosH(ScaledFont(inter, 16), 1, 0);
    first.glyphs[0] = inter.glyphForChar('A');
    first.xs[0] = 0;
    auto second = builder.allocRunPosH(ScaledFont(mono, 16), 1, 0);
    second.glyphs[0] = mono.glyphForChar(0x2588); // a full block
    // Relative to the blob's origin: with the blob drawn at x 5, this glyph starts at 35.
    second.xs[0] = 30;
    TextBlob blob = builder.make();
    ASSERT_EQ(blob.runs().size(), 2u);
    EXPECT_TRUE(builder.make().isEmpty()); // the builder started over

    Bitmap bitmap = Bitmap::allocate(60, 30);
    Canvas(bitmap).drawTextBlob(blob, 5, 20, Paint(0xff000000));
    RectF block = ScaledFont(mono, 16).glyphBounds(second.glyphs[0]).offset(35, 20);
    EXPECT_EQ(alphaOf(bitmap.pixel(int(block.centerX()), int(block.centerY()))), 255);
    // Two neighbouring pixels are added up, so the check does not depend on which of them the
    // stroke of the A covers.
    EXPECT_GT(alphaOf(bitmap.pixel(5 + 6, 14)) + alphaOf(bitmap.pixel(5 + 5, 14)), 0); // part of the A
    EXPECT_EQ(inkedArea(bitmap).isEmpty(), false);
}

TEST_F(Fonts, FontconfigManagerFindsFamiliesOnlyByTheirName)
{
    FontconfigFontManager manager;
    Typeface bold = manager.matchFamilyStyle("Inter", { 700, 5, FontStyle::Upright });
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold.familyName(), "Inter");
    EXPECT_EQ(bold.style().weight, 700);
    // The same request gives the same typeface, so text runs can compare them.
    EXPECT_EQ(manager.matchFamilyStyle("Inter", { 700, 5, 0 }), bold);
    // Between named weights the variable face is set to the exact weight.
    EXPECT_EQ(manager.matchFamilyStyle("Inter", { 450, 5, 0 }).style().weight, 450);
    // fontconfig's own name rule: blanks and case do not matter.
    EXPECT_EQ(manager.matchFamilyStyle("jetbrainsmono", {}).familyName(), "JetBrains Mono");
    // fontconfig would substitute something for an unknown family; we say there is none.
    EXPECT_FALSE(manager.matchFamilyStyle("Nowhere Sans", {}));
    EXPECT_TRUE(manager.defaultTypeface({}));
}

TEST_F(Fonts, FontconfigManagerFindsAFaceForACharacter)
{
    FontconfigFontManager manager;
    // Inter has no box drawing characters, so the search has to move on to another family.
    Typeface box = manager.matchStyleCharacter({}, 0x2500);
    ASSERT_TRUE(box);
    EXPECT_EQ(box.familyName(), "JetBrains Mono");
    EXPECT_NE(box.glyphForChar(0x2500), 0);
    EXPECT_EQ(manager.matchStyleCharacter({}, 0x2460).familyName(), "Inter"); // circled digit one
    EXPECT_FALSE(manager.matchStyleCharacter({}, 0x1F600)); // no emoji font here
}

TEST_F(Fonts, BrokenFontFilesGiveEmptyTypefaces)
{
    EXPECT_FALSE(Typeface::fromFile(assetPath("no-such-font.ttf")));
    // The file itself is good; only the face index is beyond what it holds.
    EXPECT_FALSE(Typeface::fromFile(assetPath("Inter-Variable.ttf"), 7)); // no such face
    // The process id keeps test processes running at the same time from using the same file.
    auto junk = std::filesystem::temp_directory_path() / ("vantor-junk-" + std::to_string(getpid()) + ".ttf");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the file is opened as a font.
    std::ofstream(junk) << "definitely not a font";
    EXPECT_FALSE(Typeface::fromFile(junk.string()));
    std::filesystem::remove(junk);
}

// Faces open and close on several threads at once (a worker opening a large
// fallback face while the UI thread opens its own): each comes out whole,
// with the advances of a face opened alone.
TEST_F(Fonts, FacesOpenedAndClosedOnSeveralThreadsAtOnceAreWhole)
{
    const std::u32string text = U"Wafer 0123";
    // Measured before the threads start, as the reference for what they find.
    const std::vector<float> alone = ourAdvances(ScaledFont(inter.withWeight(700), 13), text);
    constexpr int threads = 4;
    // Sized in full beforehand. Each thread writes only to its own entry, so no lock is needed.
    std::vector<std::vector<float>> found(threads);
    std::vector<std::thread> openers;
    for (int i = 0; i < threads; ++i) {
        // The index is captured by value because the loop variable changes while the threads run.
        openers.emplace_back([&, i] {
            for (int round = 0; round < 20; ++round) {
                Typeface face = Typeface::fromFile(assetPath("Inter-Variable.ttf")).withWeight(700);
                face.openForRendering();
                found[std::size_t(i)] = ourAdvances(ScaledFont(face, 13), text);
                // The result is dropped at once, so this face closes while other threads are
                // opening theirs. The rounds alternate between two files.
                Typeface::fromFile(assetPath(round % 2 ? "JetBrainsMono-Regular.ttf" : "JetBrainsMono-Bold.ttf"));
            }
        });
    }
    // Joining ends all writes to the results, so they can be read below without a lock.
    for (auto& opener : openers)
        opener.join();
    for (const auto& advances : found)
        EXPECT_EQ(advances, alone);
}
