/*
 * Checks the path from UTF-8 bytes to drawn glyphs: decoding, splitting text into runs by the face
 * that has each character, placing glyphs, and painting the result. Most layout tests use Inter as
 * the requested face and U+2500, which it lacks, to bring in the fallback face. Expected positions
 * and widths are mostly measured straight from the typefaces, so a layout error cannot cancel
 * itself out. No state passes from one test to the next except what the font fixture provides.
 */
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/utf8.h"
#include "glimra/ui/textLayout.h"
#include "glimra/ui/textLayoutCache.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textResources.h"
#include "tests/glimra/text/fontFixture.h"

using namespace glimra;

namespace {

// Asks the given face alone, with no fallback: a character it lacks is measured as glyph 0, which
// the missing-glyph test below relies on.
float advanceOf(const gfx::Typeface& face, char32_t c, float size)
{
    gfx::ScaledFont font(face, size);
    gfx::GlyphId glyph = face.glyphForChar(c);
    float width = 0;
    font.glyphWidths({ &glyph, 1 }, { &width, 1 });
    return width;
}

} // namespace

TEST(DecodeUtf8, OneCodePointPerCall)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    // A hex escape takes in all the hex digits that follow, so a byte before a letter such as A is
    // written as two adjacent literals. In the overlong case, C0 AF gives two replacements and E0
    // 80 AF three, five in all.
    const Case cases[] = {
        { "ascii", "Ab", U"Ab" },
        { "two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600" },
        { "lone lead byte at the end", "A\xC3", U"A\uFFFD" },
        { "broken sequence keeps the next byte", "\xC3\x41", U"\uFFFD" "A" },
        // Each byte that is not part of a well-formed sequence is a replacement of its own, as HarfBuzz reads it.
        { "sequence cut by the end: a replacement a byte", "\xE2\x82", U"\uFFFD\uFFFD" },
        { "sequence cut by a letter: a replacement a byte", "\xE2\x80" "A", U"\uFFFD\uFFFD" "A" },
        { "four-byte sequence cut short", "\xF0\x9F\x98!", U"\uFFFD\uFFFD\uFFFD!" },
        { "stray continuation byte", "\x80z", U"\uFFFDz" },
        { "lead bytes above F4", "\xF5\xF8\xFF", U"\uFFFD\uFFFD\uFFFD" },
        { "overlong forms", "\xC0\xAF\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "a surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD" },
        { "above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "the highest code point and the last before the surrogates", "\xF4\x8F\xBF\xBF\xED\x9F\xBF",
            U"\U0010FFFF\uD7FF" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::u32string decoded;
        // decodeUtf8 moves pos itself, so the loop ends only if each call consumes at least one
        // byte, even an invalid one.
        const char* pos = c.bytes.data();
        const char* end = pos + c.bytes.size();
        while (pos < end)
            decoded.push_back(gfx::decodeUtf8(pos, end));
        EXPECT_EQ(decoded, c.expected);
        EXPECT_EQ(gfx::decodeUtf8(pos, end), 0U); // at the end: 0, nothing consumed
    }
}

using TextLayout = vantor::test::FontFixture;

TEST_F(TextLayout, FallbackSplitsRunsAndPlacesGlyphsAtTheirAdvances)
{
    constexpr float size = 14;
    ui::ShapedText shaped = ui::layoutText("A\u2500B", ui::Font("Inter", 400, 0, size), fonts);
    auto runs = shaped.blob.runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].font.typeface(), inter);
    EXPECT_EQ(runs[1].font.typeface(), mono);
    EXPECT_EQ(runs[2].font.typeface(), inter);
    float a = advanceOf(inter, 'A', size), box = advanceOf(mono, 0x2500, size), b = advanceOf(inter, 'B', size);
    // The xs count from the start of the text, not of the run: the third run begins at a + box,
    // not at 0.
    EXPECT_EQ(runs[0].xs[0], 0);
    EXPECT_FLOAT_EQ(runs[1].xs[0], a);
    EXPECT_FLOAT_EQ(runs[2].xs[0], a + box);
    EXPECT_FLOAT_EQ(shaped.width, a + box + b);
    // Glyph 0 is the missing glyph, so this shows that the fallback face really has the character.
    EXPECT_NE(runs[1].glyphs[0], 0);
    for (const auto& run : runs) {
        EXPECT_EQ(run.y, 0);
        EXPECT_EQ(run.font.size(), size);
    }
}

TEST_F(TextLayout, RunsFollowTheTextOrder)
{
    // Only neighbours share a run: the last U+2500 returns to a face already used, yet opens a
    // fourth run.
    auto runs = ui::splitFontRuns("ab\u2500\u2502cd\u2500", inter, {}, fonts);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].codePoints, (std::vector<char32_t> { 'a', 'b' }));
    EXPECT_EQ(runs[1].codePoints, (std::vector<char32_t> { 0x2500, 0x2502 }));
    EXPECT_EQ(runs[2].codePoints, (std::vector<char32_t> { 'c', 'd' }));
    EXPECT_EQ(runs[3].typeface, mono);
}

TEST_F(TextLayout, TextEndsAtItsFirstNul)
{
    using namespace std::string_literals;
    // The s suffix keeps all five characters; a plain literal would already be cut at the NUL
    // before layout saw it.
    ui::ShapedText shaped = ui::layoutText("ab\0cd"s, ui::Font("Inter", 400, 0, 13), fonts);
    ASSERT_EQ(shaped.blob.runs().size(), 1u);
    EXPECT_EQ(shaped.blob.runs()[0].glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(shaped.width, gfx::ScaledFont(inter, 13).measureText("ab"));

    // Measured as it is drawn: what a row sized by the measure would otherwise leave empty.
    ui::TextLayoutCache cache(16, fonts);
    ui::TextResources resources(fonts, cache);
    const ui::Font font("Inter", 400, 0, 13);
    EXPECT_FLOAT_EQ(ui::TextMeasurer(font).advance("ab\0cd"s), shaped.width);
    EXPECT_FLOAT_EQ(ui::TextMeasurer(font).advance("ab\0cd"s), ui::textAdvance("ab\0cd"s, font));
}

TEST_F(TextLayout, UncoveredCharacterTakesTheMissingGlyphOfTheRequestedFace)
{
    ui::ShapedText shaped = ui::layoutText("a\U0001F600", ui::Font("Inter", 400, 0, 13), fonts);
    auto runs = shaped.blob.runs();
    // When no face has the character, it stays with the requested face, so the run is not split
    // and the missing glyph still takes up width.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].glyphs[1], 0);
    EXPECT_FLOAT_EQ(shaped.width, advanceOf(inter, 'a', 13) + advanceOf(inter, 0x1F600, 13));
}

TEST_F(TextLayout, InvalidBytesBecomeReplacementCharacters)
{
    auto runs = ui::splitFontRuns("\xC3", inter, {}, fonts);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].codePoints, std::vector<char32_t> { 0xFFFD });
    // Empty text yields no blob at all, so callers have to test for one before using its runs.
    EXPECT_FALSE(ui::layoutText("", ui::Font(), fonts).blob);
}

TEST_F(TextLayout, FallbackGlyphsArePainted)
{
    // A row of box-drawing lines in a UI font that has none: drawn, not left blank.
    ui::ShapedText shaped = ui::layoutText("\u2500\u2500\u2500\u2500", ui::Font("Inter", 400, 0, 20), fonts);
    // The blob is drawn at x = 2, so the four extra pixels leave a margin at both ends.
    gfx::Bitmap bitmap = gfx::Bitmap::allocate(int(shaped.width) + 4, 30);
    gfx::Canvas(bitmap).drawTextBlob(shaped.blob, 2, 20, gfx::Paint(0xff000000));
    gfx::RectF ink = shaped.blob.inkBounds();
    // Ink bounds are relative to the baseline, which is drawn at y = 20; the sum is the bitmap row
    // through the middle of the line.
    int y = int(20 + ink.centerY());
    int inked = 0;
    for (int x = 2; x < 2 + int(shaped.width); ++x)
        inked += gfx::alphaOf(bitmap.pixel(x, y)) > 100;
    // Four pixels may stay faint, as at the ends of the line: a width of 48 needs at least 45
    // inked, while a blank row counts 0.
    EXPECT_GT(inked, int(shaped.width) - 4);
}
