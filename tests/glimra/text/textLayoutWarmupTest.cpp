// The first text of a script readied for its layout on another thread: the
// fallback searches fontconfig would answer and the shaping of their faces.
// Laid out afterwards, it asks the font manager nothing and is laid out as a
// collection that looked everything up itself lays it out.

#include "glimra/gfx/fontManager.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/textLayout.h"
#include "glimra/ui/textLayoutWarmup.h"
#include "tests/glimra/text/fontFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace glimra;

namespace {

/** A glyph where a layout draws it, with the face that draws it named. */
struct Drawn {
    std::string family;
    int weight;
    gfx::GlyphId glyph;
    float x, y;
    friend bool operator==(const Drawn&, const Drawn&) = default;
};

std::vector<Drawn> drawn(const ui::ShapedText& shaped)
{
    std::vector<Drawn> glyphs;
    for (const gfx::TextBlob::Run& run : shaped.blob.runs()) {
        for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
            const gfx::Typeface& face = run.font.typeface();
            glyphs.push_back({ face.familyName(), face.style().weight, run.glyphs[i], run.xs[i], run.yOf(i) });
        }
    }
    return glyphs;
}

// With the fonts the client installs for Hebrew, Arabic, Devanagari and emoji.
class TextLayoutWarmupTest : private vantor::test::SystemScriptFonts, public vantor::test::FontFixture {
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        // A collection that looks every face up itself, as one without a warm-up does.
        own.setFontManager(std::make_shared<gfx::FontconfigFontManager>());
        ASSERT_TRUE(own.loadTypeface(vantor::test::assetPath("Inter-Variable.ttf"), "Inter", {}, 0));
        for (auto [weight, name] : { std::pair { 400, "Regular" }, { 700, "Bold" } })
            own.loadTypeface(vantor::test::assetPath(std::string("JetBrainsMono-") + name + ".ttf"), "JetBrainsMono",
                { weight, 5, 0 }, 0);
    }

    /** Runs `warmup` on a thread of its own, as a worker does, then hands it to the collection. */
    void runElsewhereAndAdopt(ui::TextLayoutWarmup& warmup)
    {
        std::thread([&] { warmup.run(); }).join();
        warmup.adoptInto(fonts);
    }

    ui::FontCollection own;
};

constexpr gfx::FontStyle interRegular { 400, 5, 0 };

} // namespace

TEST_F(TextLayoutWarmupTest, TextReadiedOnAnotherThreadIsLaidOutWithoutAskingTheManagerAsBefore)
{
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        { "Hebrew", "תיקון באג בקובץ (שינוי 12)" },
        { "Arabic", "إصلاح المحلل (تغيير 12)" },
        { "Devanagari", "पुनर्लेखन इतिहास दृश्य (बदलाव 12)" },
        { "emoji", "fix 👩‍💻 ❤️ 🇮🇳 👍🏽 1️⃣" },
        { "a character no face has", "x\xCD\xB8y" }, // U+0378, unassigned
    };
    for (const Case& c : cases) {
        for (const int weight : { 400, 700 }) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(weight));
            const gfx::ScaledFont font = ui::Font("Inter", weight, 0, 13).toScaledFont(&fonts);
            ui::TextLayoutWarmup warmup(fonts, { { font, c.text } });
            ASSERT_FALSE(warmup.isEmpty());
            runElsewhereAndAdopt(warmup);

            manager->familyQueries.clear();
            manager->characterQueries.clear();
            const ui::ShapedText laidOut = ui::shapeText(c.text, font, font.typeface().style(), fonts);
            EXPECT_TRUE(manager->familyQueries.empty());
            EXPECT_TRUE(manager->characterQueries.empty());
            const gfx::ScaledFont ownFont = ui::Font("Inter", weight, 0, 13).toScaledFont(&own);
            const ui::ShapedText ownLaidOut = ui::shapeText(c.text, ownFont, ownFont.typeface().style(), own);
            EXPECT_EQ(drawn(laidOut), drawn(ownLaidOut));
            EXPECT_EQ(laidOut.width, ownLaidOut.width);
            EXPECT_TRUE(ui::TextLayoutWarmup(fonts, { { font, c.text } }).charactersToAsk(font.typeface().style()).empty())
                << "nothing is left to ask";
        }
    }
}

// Searching fontconfig costs a third of a millisecond or more: a face found
// for one character serves the others of its stretch of Unicode that it has,
// as it does in the collection. A character of that stretch the face lacks
// (Armenian shares one with Hebrew) is searched for, and drawn by its own face.
TEST_F(TextLayoutWarmupTest, AStretchCostsOneSearchUnlessOneOfItsCharactersNeedsAnotherFace)
{
    const char* text = "שלום עולם \xD6\x87"; // and U+0587, Armenian ech yiwn
    const gfx::ScaledFont font = ui::Font("Inter", 400, 0, 13).toScaledFont(&fonts);
    ui::TextLayoutWarmup warmup(fonts, { { font, text } });
    EXPECT_EQ(warmup.charactersToAsk(interRegular), (std::vector<char32_t> { U'ש', U'ל', U'ו', U'ם', U'ע', U'\u0587' }))
        << "every character Inter lacks, once";
    manager->characterQueries.clear();
    runElsewhereAndAdopt(warmup);
    EXPECT_EQ(manager->characterQueries, (std::vector<char32_t> { U'ש', U'\u0587' }));

    manager->characterQueries.clear();
    const ui::ShapedText laidOut = ui::shapeText(text, font, interRegular, fonts);
    EXPECT_TRUE(manager->characterQueries.empty());
    const std::vector<Drawn> glyphs = drawn(laidOut);
    const gfx::ScaledFont ownFont = ui::Font("Inter", 400, 0, 13).toScaledFont(&own);
    EXPECT_EQ(glyphs, drawn(ui::shapeText(text, ownFont, interRegular, own)));
    std::vector<std::string> families;
    for (const Drawn& glyph : glyphs) {
        if (std::ranges::find(families, glyph.family) == families.end())
            families.push_back(glyph.family);
    }
    EXPECT_EQ(families.size(), 3u) << "Inter's space, and each script drawn by its own face";
}

// Text the collection answers itself and nothing shapes needs no worker.
TEST_F(TextLayoutWarmupTest, TextInTheFontsOwnCharactersHasNothingToReady)
{
    const gfx::ScaledFont font = ui::Font("Inter", 400, 0, 13).toScaledFont(&fonts);
    EXPECT_TRUE(ui::TextLayoutWarmup(fonts, { { font, "Fix the parser (change 12)" }, { font, "Ünïcödé ñame" } }).isEmpty());
}

// The faces a worker found are the answers of the manager the collection had
// then: a collection given another manager meanwhile keeps none of them.
TEST_F(TextLayoutWarmupTest, ACollectionOnAnotherManagerTakesNothing)
{
    const gfx::ScaledFont font = ui::Font("Inter", 400, 0, 13).toScaledFont(&fonts);
    ui::TextLayoutWarmup warmup(fonts, { { font, "שלום" } });
    std::thread([&] { warmup.run(); }).join();
    auto other = std::make_shared<vantor::test::CountingFontManager>(std::make_shared<gfx::FontconfigFontManager>());
    fonts.setFontManager(other);
    fonts.fallbackTypeface(inter, interRegular, U'\u0378'); // the new manager is asked for every family
    warmup.adoptInto(fonts);
    EXPECT_FALSE(fonts.knownFallbackTypeface(inter, interRegular, U'ש').has_value());
}

// Which face draws a character can be told on any thread from the face's
// shaper: it maps the characters of every script as the face's own table does.
TEST_F(TextLayoutWarmupTest, TheShaperMapsCharactersAsTheFaceDoes)
{
    const std::u32string characters = U"aZ9 שלום إصلاح पुनर्लेखन 👩‍💻❤️🇮🇳👍🏽1️⃣ \u0587\u0378";
    for (const std::string family : { "Noto Sans Hebrew", "Noto Sans Arabic", "Noto Sans Devanagari", "Noto Color Emoji" }) {
        const gfx::Typeface face = fonts.matchTypeface(family, interRegular);
        ASSERT_TRUE(face) << family;
        std::vector<gfx::GlyphId> shaped;
        std::thread([&] {
            for (char32_t c : characters)
                shaped.push_back(face.shapingGlyphForChar(c));
        }).join();
        for (std::size_t i = 0; i < characters.size(); ++i)
            EXPECT_EQ(shaped[i], face.glyphForChar(characters[i])) << family << " U+" << std::hex << unsigned(characters[i]);
    }
    EXPECT_EQ(gfx::Typeface().shapingGlyphForChar(U'a'), 0u);
}

// A worker readies texts while the UI thread goes on laying others out with
// the same collection and the same faces, as the history page's first rows
// are readied while the window paints: they share nothing unguarded (the
// thread sanitizer's build of this test says so), and the worker's answers
// serve the UI thread afterwards.
TEST_F(TextLayoutWarmupTest, AWorkerReadiesTextsWhileTheCollectionLaysOthersOut)
{
    const gfx::ScaledFont font = ui::Font("Inter", 400, 0, 13).toScaledFont(&fonts);
    const std::string shown = "שלום إصلاح हिन्दी 👍🏽 ";
    ui::shapeText(shown, font, interRegular, fonts); // its faces are looked up and in use
    ui::TextLayoutWarmup warmup(fonts, { { font, "תיקון באג בקובץ" }, { font, "إصلاح المحلل" }, { font, "पुनर्लेखन इतिहास" },
                                           { font, "👩‍💻 ❤️ 🇮🇳" }, { font, "\u0532\u0587" } });
    std::thread worker([&] { warmup.run(); });
    for (int i = 0; i < 50; ++i)
        EXPECT_GT(ui::shapeText(shown + std::to_string(i), font, interRegular, fonts).width, 0);
    worker.join();
    warmup.adoptInto(fonts);
    manager->characterQueries.clear();
    ui::shapeText("\u0532\u0587 תיקון", font, interRegular, fonts);
    EXPECT_TRUE(manager->characterQueries.empty());
}
