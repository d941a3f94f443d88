// Right-to-left and complex scripts, laid out as a reader expects: Hebrew
// from right to left, Arabic with its letters joined, Devanagari reordered and
// its conjuncts formed, stacked accents apart, emoji sequences as one glyph;
// on the machine's own fontconfig with the fallback fonts the client installs,
// as the client runs. Text without any of that keeps its one glyph per
// character.

#include "glimra/gfx/fontManager.h"
#include "glimra/gfx/glyphShaping.h"
#include "glimra/gfx/utf8.h"
#include "glimra/gfx/typefaceImpl.h"
#include "glimra/ui/caretGeometry.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/complexTextLayout.h"
#include "glimra/ui/fallbackText.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textLayoutCache.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textResources.h"
#include "glimra/ui/textLayout.h"
#include "glimra/ui/textWrap.h"
#include "tests/glimra/gfx/privateFonts.h"
#include "tests/glimra/text/systemFontsTest.h"
#include "tests/support/scopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace glimra;
using vantor::test::assetPath;

namespace {

/** A glyph where the layout draws it. */
struct Placed {
    gfx::Typeface face;
    gfx::GlyphId glyph;
    float x, y;
};

/** The blob's glyphs from left to right. */
std::vector<Placed> placedGlyphs(const ui::ShapedText& shaped)
{
    std::vector<Placed> placed;
    for (const gfx::TextBlob::Run& run : shaped.blob.runs()) {
        for (std::size_t i = 0; i < run.glyphs.size(); ++i)
            placed.push_back({ run.font.typeface(), run.glyphs[i], run.xs[i], run.yOf(i) });
    }
    std::ranges::stable_sort(placed, {}, &Placed::x);
    return placed;
}

/** Where the glyph its face maps `c` to is drawn, counted from the left; -1 when it is not drawn. */
int indexOfCharacter(const std::vector<Placed>& placed, char32_t c)
{
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].glyph != 0 && placed[i].glyph == placed[i].face.glyphForChar(c))
            return int(i);
    }
    return -1;
}

class ComplexText : public SystemFontsTest {
protected:
    ui::ShapedText layout(std::string_view text, float size = 16)
    {
        return ui::layoutText(text, ui::Font("Inter", 400, 0, size), fonts);
    }
    ui::CaretGeometry caretsOf(std::string_view text)
    {
        const ui::Font font("Inter", 400, 0, 16);
        ui::LaidOutLine line = ui::layoutLine(text, font.toScaledFont(&fonts), font.fontStyle(), &fonts);
        return { std::move(line.clusters), text.size(), line.rightToLeft };
    }
};

} // namespace

TEST(ComplexTextDetection, OnlyTextThatNeedsBidiOrShapingLeavesTheSimpleLayout)
{
    struct Case {
        const char* text;
        bool complex;
    };
    const Case cases[] = {
        { "Fix the parser (change 12)", false },
        { "Gr\xC3\xB6\xC3\x9F" "e fa\xC3\xA7" "ade Nguy\xE1\xBB\x85n", false }, // precomposed accents
        { "Привет мир, Καλημέρα", false },
        { "初始提交: 添加文件 저장소", false },
        { "ok \xF0\x9F\x98\x80", false }, // a single emoji
        { "A\u2500B \u2192 \u2026", false },
        { "", false },
        { "ab\0\xD7\xA9", false }, // Hebrew after a NUL is never laid out
        { "תיקון באג", true },
        { "Fix مرحبا", true },
        { "हिन्दी", true },
        { "สวัสดี", true },
        { "Nguye\xCC\x82\xCC\x83n", true }, // combining circumflex and tilde
        { "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", true }, // thumbs up, medium skin tone
        { "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5", true }, // the flag of Japan
        { "a\xE2\x80\x8D" "b", true }, // a zero width joiner
        { "\xE2\x9D\xA4\xEF\xB8\x8F", true }, // a heart with the emoji selector
        { "left \xE2\x80\x8F mark", true }, // a right-to-left mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui::needsComplexLayout(c.text), c.complex);
    }
}

TEST(ComplexTextDetection, GraphemeClustersHoldMarksSequencesFlagsAndConjuncts)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::size_t> boundaries; // after 0, up to the end
    };
    const Case cases[] = {
        { "letters", "ab", { 1, 2 } },
        { "a letter and two marks", "e\xCC\x82\xCC\x83x", { 5, 6 } },
        { "a family joined by zero width joiners",
            "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7!", { 18, 19 } },
        { "a skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDx", { 8, 9 } },
        { "two flags", "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", { 8, 16 } },
        { "Devanagari: a consonant with its vowel sign, then a conjunct with its own", "हिन्दी", { 6, 18 } },
        { "Hebrew letters", "שלום", { 2, 4, 6, 8 } },
        { "a heart with the emoji selector", "\xE2\x9D\xA4\xEF\xB8\x8Fx", { 6, 7 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> found;
        for (std::size_t at = 0; at < c.text.size();)
            found.push_back(at = ui::nextGraphemeBoundary(c.text, at));
        EXPECT_EQ(found, c.boundaries);
        std::vector<std::size_t> backwards;
        for (std::size_t at = c.text.size(); at > 0;)
            backwards.insert(backwards.begin(), std::exchange(at, ui::previousGraphemeBoundary(c.text, at)));
        EXPECT_EQ(backwards, c.boundaries);
        for (std::size_t at = 0; at <= c.text.size(); ++at)
            EXPECT_EQ(ui::isGraphemeBoundary(c.text, at), at == 0 || std::ranges::count(c.boundaries, at) == 1) << at;
    }
}

// "תיקון באג בקובץ" ("fix a bug in the file") read backwards, letter by
// letter, when it was drawn left to right.
TEST_F(ComplexText, HebrewIsDrawnFromRightToLeft)
{
    const std::vector<Placed> placed = placedGlyphs(layout("תיקון באג בקובץ"));
    const std::u32string letters = U"תיקוןבאגבקובץ";
    ASSERT_EQ(placed.size(), letters.size() + 2) << "a glyph a letter, and the two spaces";
    // From the left: the last letter first, the first letter last.
    std::u32string drawn;
    for (const Placed& glyph : placed) {
        for (char32_t c : letters) {
            if (glyph.glyph != 0 && glyph.glyph == glyph.face.glyphForChar(c)) {
                drawn += c;
                break;
            }
        }
    }
    std::u32string reversed(letters.rbegin(), letters.rend());
    EXPECT_EQ(drawn, reversed);
}

// In an English sentence a Hebrew word reads right to left in its place; in
// a Hebrew one, English does not turn it around.
TEST_F(ComplexText, MixedTextKeepsEachDirectionInItsPlace)
{
    const std::vector<Placed> english = placedGlyphs(layout("Fix באג now"));
    ASSERT_EQ(indexOfCharacter(english, U'F'), 0);
    EXPECT_LT(indexOfCharacter(english, U'ג'), indexOfCharacter(english, U'ב')) << "the Hebrew word reads right to left";
    EXPECT_LT(indexOfCharacter(english, U'ב'), indexOfCharacter(english, U'n')) << "and stays before \"now\"";

    const std::vector<Placed> hebrew = placedGlyphs(layout("תיקון main.cpp"));
    EXPECT_LT(indexOfCharacter(hebrew, U'm'), indexOfCharacter(hebrew, U'p')) << "the file name reads left to right";
    EXPECT_LT(indexOfCharacter(hebrew, U'p'), indexOfCharacter(hebrew, U'ת')) << "at the end of a line that starts at the right";
}

// "אב (גד)" reads from the right: "אב" rightmost, then the bracketed word,
// whose brackets face it as they would in English; its text's opening
// bracket is drawn at the right, mirrored into ")".
TEST_F(ComplexText, BracketsAreMirroredInRightToLeftText)
{
    const std::vector<Placed> placed = placedGlyphs(layout("אב (גד)"));
    const int opening = indexOfCharacter(placed, U'('), closing = indexOfCharacter(placed, U')');
    ASSERT_GE(opening, 0);
    ASSERT_GE(closing, 0);
    EXPECT_LT(opening, indexOfCharacter(placed, U'ד')) << "\"(\" opens the word on its left";
    EXPECT_LT(indexOfCharacter(placed, U'ד'), indexOfCharacter(placed, U'ג'));
    EXPECT_LT(indexOfCharacter(placed, U'ג'), closing);
    EXPECT_LT(closing, indexOfCharacter(placed, U'ב'));
    EXPECT_LT(indexOfCharacter(placed, U'ב'), indexOfCharacter(placed, U'א'));
}

// "مرحبا" ("hello"): each letter takes the form that joins it to its
// neighbours, not the isolated form the character maps to.
TEST_F(ComplexText, ArabicLettersAreJoined)
{
    const std::u32string letters = U"مرحبا";
    const std::vector<Placed> placed = placedGlyphs(layout("مرحبا"));
    ASSERT_FALSE(placed.empty());
    const gfx::Typeface& face = placed.front().face;
    ASSERT_NE(face, inter);
    std::vector<gfx::GlyphId> isolated;
    for (auto it = letters.rbegin(); it != letters.rend(); ++it)
        isolated.push_back(face.glyphForChar(*it));
    std::vector<gfx::GlyphId> drawn;
    for (const Placed& glyph : placed)
        drawn.push_back(glyph.glyph);
    EXPECT_NE(drawn, isolated);
    // The first letter, rightmost, takes its initial form; the ha in the middle its medial one.
    EXPECT_NE(placed.back().glyph, face.glyphForChar(U'م'));
    EXPECT_EQ(indexOfCharacter(placed, U'ح'), -1);
}

// "हिन्दी": the vowel sign i is written before the consonant it follows in
// the text, and न्द forms a conjunct.
TEST_F(ComplexText, DevanagariIsReorderedAndItsConjunctsFormed)
{
    const std::vector<Placed> placed = placedGlyphs(layout("हिन्दी"));
    ASSERT_GE(placed.size(), 3u);
    const gfx::Typeface& face = placed.front().face;
    EXPECT_EQ(face.familyName().find("Devanagari") != std::string::npos, true) << face.familyName();
    const int consonant = indexOfCharacter(placed, U'ह');
    ASSERT_GE(consonant, 0);
    EXPECT_GT(consonant, 0) << "the vowel sign i comes first";
    EXPECT_EQ(indexOfCharacter(placed, U'्'), -1) << "no virama drawn: न and द are joined";
    EXPECT_LT(placed.size(), 6u) << "fewer glyphs than characters";
}

TEST_F(ComplexText, EmojiSequencesDrawOneGlyph)
{
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        { "thumbs up, medium skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" },
        { "a family of three", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" },
        { "the flag of Japan", "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Placed> placed = placedGlyphs(layout(c.text));
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_NE(placed[0].glyph, 0);
        EXPECT_TRUE(placed[0].face.hasColorGlyphs()) << placed[0].face.familyName();
    }
}

// "Nguyễn" written with a combining circumflex and tilde (as file systems
// and some keyboards decompose it) draws as the one letter ễ; in the diffs'
// monospace face, marks on a letter without such a form stack above it
// instead of falling on one another.
TEST_F(ComplexText, StackedAccentsStandApart)
{
    const auto glyphsOf = [](const ui::ShapedText& shaped) {
        std::vector<gfx::GlyphId> glyphs;
        for (const Placed& glyph : placedGlyphs(shaped))
            glyphs.push_back(glyph.glyph);
        return glyphs;
    };
    EXPECT_EQ(glyphsOf(layout("Nguye\xCC\x82\xCC\x83n")), glyphsOf(layout("Nguy\xE1\xBB\x85n")));

    const ui::ShapedText stacked = ui::layoutText("x\xCC\x82\xCC\x83", ui::Font("JetBrainsMono", 400, 0, 32), fonts);
    const std::vector<Placed> placed = placedGlyphs(stacked);
    const auto inkOf = [&](const Placed& glyph) {
        return gfx::ScaledFont(glyph.face, 32).glyphBounds(glyph.glyph).offset(glyph.x, glyph.y);
    };
    const int base = indexOfCharacter(placed, U'x');
    ASSERT_GE(base, 0);
    const gfx::RectF letter = inkOf(placed[std::size_t(base)]);
    std::vector<gfx::RectF> marks;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (int(i) != base)
            marks.push_back(inkOf(placed[i]));
    }
    ASSERT_FALSE(marks.empty());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_LE(marks[i].bottom, letter.top + 1) << "mark " << i << " above the x";
        for (std::size_t j = i + 1; j < marks.size(); ++j)
            EXPECT_FALSE(marks[i].intersects(marks[j])) << "marks " << i << " and " << j << " on one another";
    }
}

// The caret goes where the text shows it: in Hebrew the start of the text is
// at the right, and Left moves on in the text.
TEST_F(ComplexText, CaretsFollowRightToLeftTextOnScreen)
{
    const std::string text = "שלום"; // four letters of two bytes
    const ui::CaretGeometry carets = caretsOf(text);
    EXPECT_TRUE(carets.isRightToLeft());
    EXPECT_NEAR(carets.caretX(0), carets.width(), 0.01) << "the start at the right edge";
    EXPECT_NEAR(carets.caretX(text.size()), 0, 0.01) << "the end at the left edge";
    std::vector<std::size_t> leftwards { 0 };
    for (std::size_t at = 0; leftwards.size() < 6;)
        leftwards.push_back(at = carets.leftOf(at));
    EXPECT_EQ(leftwards, (std::vector<std::size_t> { 0, 2, 4, 6, 8, 8 }));
    EXPECT_EQ(carets.rightOf(4), 2u);
    EXPECT_EQ(carets.offsetAtX(carets.width() + 10), 0u);
    EXPECT_EQ(carets.offsetAtX(-10), text.size());
}

// "abc אבג": from the end of the English word, Right crosses the Hebrew one
// from its left end, which is the end of the text, to its start at the right.
TEST_F(ComplexText, CaretsMoveVisuallyThroughMixedText)
{
    const std::string text = "abc אבג";
    const ui::CaretGeometry carets = caretsOf(text);
    EXPECT_FALSE(carets.isRightToLeft());
    std::vector<std::size_t> rightwards { 0 };
    for (std::size_t at = 0; rightwards.size() < 9;)
        rightwards.push_back(at = carets.rightOf(at));
    EXPECT_EQ(rightwards, (std::vector<std::size_t> { 0, 1, 2, 3, 10, 8, 6, 4, 4 }));
    std::vector<float> xs;
    for (std::size_t at : rightwards)
        xs.push_back(carets.caretX(at));
    EXPECT_TRUE(std::ranges::is_sorted(xs)) << "each step goes right on screen";
    // The Hebrew word and the space before it, selected: one piece; "c א": two.
    EXPECT_EQ(carets.selectionSpans(3, 10).size(), 1u);
    EXPECT_EQ(carets.selectionSpans(2, 6).size(), 2u);
}

TEST_F(ComplexText, CaretsNeverStandInsideACluster)
{
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    const std::string text = "a" + family + "हिन्दी";
    const ui::CaretGeometry carets = caretsOf(text);
    std::vector<std::size_t> rightwards { 0 };
    for (std::size_t at = 0; rightwards.size() < 6;)
        rightwards.push_back(at = carets.rightOf(at));
    EXPECT_EQ(rightwards, (std::vector<std::size_t> { 0, 1, 19, 25, 37, 37 }));
    EXPECT_EQ(carets.boundaryAtOrBefore(5), 1u);
    EXPECT_EQ(carets.previousBoundary(37), 25u);
    EXPECT_EQ(carets.nextBoundary(1), 19u);
}

// A commit message in a legacy encoding reaches the layout as broken UTF-8.
// Each byte of it that is not part of a well-formed sequence is one
// character and one cluster alike for the grapheme functions, the line's
// clusters and the glyph clusters HarfBuzz gives: no cluster is empty, and
// the caret walks the whole line, every cluster, both ways.
TEST_F(ComplexText, BytesThatAreNotUtf8AreAClusterEachForGraphemesLayoutAndShaping)
{
    struct Case {
        const char* name;
        std::vector<std::string> clusters;
    };
    const Case cases[] = {
        { "a sequence cut short by a letter in Hebrew",
            { "ש", "ל", "ו", "ם", " ", "\xE2", "\x80", "A", " ", "ש", "ל", "ו", "ם" } },
        { "a lone lead byte, a stray continuation byte and an overlong slash in English",
            { "F", "i", "x", " ", "\xC3", " ", "\x80", "\xC0", "\xAF", " ", "ש", "ם" } },
        { "a surrogate and a code point above U+10FFFF in Arabic",
            { "م", "ر", "\xED", "\xA0", "\x80", " ", "\xF4", "\x90", "\x80", "\x80", " ", "ح" } },
        { "a four-byte sequence cut short after a Devanagari conjunct",
            { "न", "म", "स्ते", " ", "\xF0", "\x9F", "\x98", "!" } },
    };
    const ui::Font font("Inter", 400, 0, 16);
    const gfx::ScaledFont scaled = font.toScaledFont(&fonts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        std::vector<std::size_t> starts;
        for (const std::string& cluster : c.clusters) {
            starts.push_back(text.size());
            text += cluster;
        }
        std::vector<std::size_t> boundaries(starts.begin() + 1, starts.end());
        boundaries.push_back(text.size());

        std::vector<std::size_t> forwards, backwards;
        for (std::size_t at = 0; at < text.size();)
            forwards.push_back(at = ui::nextGraphemeBoundary(text, at));
        EXPECT_EQ(forwards, boundaries) << "grapheme functions, forwards";
        for (std::size_t at = text.size(); at > 0;)
            backwards.insert(backwards.begin(), std::exchange(at, ui::previousGraphemeBoundary(text, at)));
        EXPECT_EQ(backwards, boundaries) << "grapheme functions, backwards";
        for (std::size_t at = 0; at <= text.size(); ++at)
            EXPECT_EQ(ui::isGraphemeBoundary(text, at), at == 0 || std::ranges::count(boundaries, at) == 1) << at;

        ui::LaidOutLine line = ui::layoutLine(text, scaled, font.fontStyle(), &fonts);
        std::vector<std::size_t> laidOut;
        for (const ui::TextCluster& cluster : line.clusters) {
            laidOut.push_back(cluster.start);
            EXPECT_LT(cluster.start, cluster.end) << "an empty cluster at " << cluster.start;
        }
        EXPECT_EQ(laidOut, starts) << "the layout's clusters";

        std::vector<gfx::ShapedGlyph> glyphs;
        gfx::shapeGlyphs(scaled, text, { 0, text.size(), line.rightToLeft, 0 }, glyphs);
        std::vector<std::size_t> shaped;
        for (const gfx::ShapedGlyph& glyph : glyphs)
            shaped.push_back(glyph.cluster);
        std::ranges::sort(shaped);
        shaped.erase(std::unique(shaped.begin(), shaped.end()), shaped.end());
        EXPECT_TRUE(std::ranges::includes(shaped, starts)) << "a glyph cluster starts each cluster";
        for (std::size_t cluster : shaped) // finer only inside a conjunct, between its characters
            EXPECT_TRUE(gfx::isUtf8CharacterBoundary(text, cluster)) << "HarfBuzz's cluster at " << cluster;

        const ui::CaretGeometry carets(std::move(line.clusters), text.size(), line.rightToLeft);
        std::vector<std::size_t> all = starts;
        all.push_back(text.size());
        std::ranges::sort(all);
        std::size_t at = carets.offsetAtX(-100);
        std::vector<std::size_t> rightwards { at };
        for (std::size_t i = 0; i < all.size(); ++i)
            rightwards.push_back(at = carets.rightOf(at));
        EXPECT_EQ(at, carets.offsetAtX(carets.width() + 100)) << "Right reaches the right end";
        std::vector<std::size_t> leftwards { at };
        for (std::size_t i = 0; i < all.size(); ++i)
            leftwards.push_back(at = carets.leftOf(at));
        EXPECT_EQ(at, carets.offsetAtX(-100)) << "and Left the left end";
        for (auto* walk : { &rightwards, &leftwards }) {
            std::ranges::sort(*walk);
            walk->erase(std::unique(walk->begin(), walk->end()), walk->end());
            EXPECT_EQ(*walk, all) << "every caret position visited";
        }
    }
}

// A wrapped line is laid out on its own but reads in its paragraph's
// direction: in an English question the Hebrew branch that starts the second
// line stands left of the "'?" that closes it, and in a Hebrew sentence the
// English word that starts a line stands at its right, where the line begins.
TEST_F(ComplexText, WrappedLinesKeepTheirParagraphsDirection)
{
    ui::TextLayoutCache cache(64, fonts);
    ui::TextResources resources(fonts, cache);
    const ui::Font font("Inter", 400, 0, 16);
    const ui::TextMeasurer measure(font);
    struct Case {
        const char* name;
        std::string firstLine, secondLine; // the paragraph, wrapped at the space between them
        char32_t left, right;              // drawn in this order on the second line
    };
    const Case cases[] = {
        { "an English question naming a Hebrew branch", "Are you sure you want to delete branch",
            "'תיקון-באג-בממשק-המשתמש'?", U'ת', U'?' },
        { "an English sentence naming an Arabic file", "Could not read the file", "دار.txt from the index", U'د',
            U'x' },
        { "a Hebrew sentence going on with an English word", "תיקון באג בקובץ", "main.cpp של הפרויקט", U'ש', U'm' },
        { "an Arabic sentence going on with an English word", "إصلاح خطأ في", "README من دار", U'د', U'R' },
        { "a branch name with bytes that are not UTF-8", "Are you sure you want to delete branch",
            "'תיקון\xFF\xFE-באג'?", U'ת', U'?' },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string firstWord = c.secondLine.substr(0, c.secondLine.find(' '));
        const float width = std::max(measure.advance(c.firstLine), measure.advance(c.secondLine)) + 1;
        ASSERT_GT(measure.advance(c.firstLine + " " + firstWord), width) << "the second line's first word starts it";
        const std::vector<std::string> lines = ui::wrapText(c.firstLine + " " + c.secondLine, width, measure);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[1].find(c.secondLine), std::string::npos) << lines[1];
        const std::vector<Placed> placed = placedGlyphs(layout(lines[1]));
        const int left = indexOfCharacter(placed, c.left), right = indexOfCharacter(placed, c.right);
        ASSERT_GE(left, 0);
        ASSERT_GE(right, 0);
        EXPECT_LT(left, right);
    }
}

// Cut to fit, right-to-left text keeps its beginning, at the right, and the
// ellipsis stands at its left, where the text goes on; the cut text reads in
// the whole text's direction even when it leaves out the character that gave
// it (the numbers before a Hebrew word still read from the right).
TEST_F(ComplexText, ElidedRightToLeftTextKeepsItsBeginningAndDirection)
{
    ui::TextLayoutCache cache(64, fonts);
    ui::TextResources resources(fonts, cache);
    const ui::Font font("Inter", 400, 0, 16);
    struct Case {
        const char* name;
        std::string text;
        std::string kept;     // what fits beside the ellipsis
        char32_t left, right; // drawn in this order
    };
    const Case cases[] = {
        { "a Hebrew subject", "תיקון באג בקובץ הראשי של הפרויקט", "תיקון באג", U'ב', U'ת' },
        { "Arabic letters that stand alone, and bytes that are not UTF-8", "دار \xFF\xFE زر دار زر دار",
            "دار \xFF\xFE زر", U'ز', U'د' },
        { "numbers before the Hebrew that makes the line right to left", "10 23 45 67 89 תיקון באג", "10 23 45",
            U'2', U'1' },
    };
    const ui::TextMeasurer measure(font);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string elided = ui::elideText(c.text, font, measure.advance(c.kept + "...") + 0.5f);
        EXPECT_NE(elided.find(c.kept + "..."), std::string::npos) << elided;
        ASSERT_NE(elided, c.text);
        const std::vector<Placed> placed = placedGlyphs(layout(elided));
        ASSERT_FALSE(placed.empty());
        EXPECT_EQ(indexOfCharacter(placed, U'.'), 0) << "the ellipsis leftmost";
        const int left = indexOfCharacter(placed, c.left), right = indexOfCharacter(placed, c.right);
        ASSERT_GE(left, 0);
        ASSERT_GE(right, 0);
        EXPECT_LT(left, right);
    }
}

// Cut inside a run of the other direction, text goes on where the run's
// kept words stop: a Persian line cut inside its English link shows the
// ellipsis right of the link's last kept letter, not at the line's far left
// beside the link's first one, where the link seemed cut at its beginning;
// an English line cut inside a Hebrew name shows it left of the name's last
// kept letter. A cut name, its counts kept after it, stays in its isolate.
TEST_F(ComplexText, AnEllipsisGoesOnWhereTheCutWordsStop)
{
    ui::TextLayoutCache cache(64, fonts);
    ui::TextResources resources(fonts, cache);
    const ui::Font font("Inter", 400, 0, 16);
    const ui::TextMeasurer measure(font);
    struct Case {
        const char* name;
        std::string text, kept; // what fits beside the ellipsis
        std::size_t keptTail;
        char32_t lastKept;      // the ellipsis stands next to it, on the side the text goes on
        bool onItsRight;
    };
    const Case cases[] = {
        { "a Persian line cut in its link", "اسلاید ها - http://people.eecs.ku.edu/~saiedian", "اسلاید ها - http://peo", 0,
            U'o', true },
        { "an English line cut in a Hebrew name", "Delete branch תיקון-באג-בממשק now", "Delete branch תיקון-ב", 0, U'ב',
            false },
        { "a Hebrew name cut before its counts", "\u2068תיקון-באג-בממשק\u2069   +1 \u22120", "\u2068תיקון-ב", 13, U'ב',
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tail = c.text.substr(c.text.size() - c.keptTail);
        const float width = measure.advance(c.kept + "...\u200F\u2069" + tail) + 0.5f;
        const std::optional<std::string> elided = ui::elideToWidth(c.text, "...", width, measure, c.keptTail);
        ASSERT_TRUE(elided);
        EXPECT_NE(elided->find(c.kept + "..."), std::string::npos) << *elided;
        EXPECT_TRUE(elided->ends_with(tail)) << *elided;
        const std::vector<Placed> placed = placedGlyphs(layout(*elided));
        const int last = indexOfCharacter(placed, c.lastKept);
        ASSERT_GE(last, 0);
        const int beside = c.onItsRight ? last + 1 : last - 1;
        ASSERT_TRUE(beside >= 0 && beside < int(placed.size()));
        EXPECT_EQ(placed[std::size_t(beside)].glyph, placed[std::size_t(beside)].face.glyphForChar(U'.'))
            << "the ellipsis stands apart from where the kept words stop";
    }
}

// Latin, Greek, Cyrillic, CJK and a single emoji keep the layout of a glyph a
// character: laid out, measured, elided and given carets, they never reach
// the bidi algorithm nor the shaper, nor do their faces. Hebrew does, the
// proof that the probes see it.
TEST_F(ComplexText, SimpleTextNeverReachesTheBidiAlgorithmNorTheShaper)
{
    const std::string simple[] = { "Fix the parser (change 12)", "Gr\xC3\xB6\xC3\x9F" "e Nguy\xE1\xBB\x85n", "Привет, Καλημέρα",
        "初始提交: 添加文件 저장소", "ok \xF0\x9F\x98\x80" };
    const ui::Font font("Inter", 400, 0, 16);
    std::vector<gfx::Typeface> faces;
    const auto keepFaces = [&](const ui::ShapedText& shaped) {
        for (const gfx::TextBlob::Run& run : shaped.blob.runs())
            faces.push_back(run.font.typeface());
    };
    const std::size_t complexBefore = ui::complexLayoutCount();
    {
        ui::TextLayoutCache cache(64, fonts);
        ui::TextResources resources(fonts, cache);
        for (const std::string& text : simple) {
            SCOPED_TRACE(text);
            keepFaces(layout(text));
            keepFaces(ui::layoutWithFallback(text, font.toScaledFont(&fonts)));
            EXPECT_GT(ui::shapedWidth(text, font.toScaledFont(&fonts), font.fontStyle(), fonts), 0);
            EXPECT_GT(ui::TextMeasurer(font).advance(text), 0);
            EXPECT_NE(ui::elideText(text, font, 40), text);
            EXPECT_GT(caretsOf(text).width(), 0);
        }
    }
    EXPECT_EQ(ui::complexLayoutCount(), complexBefore);
    ASSERT_GE(faces.size(), 3u) << "Inter, the CJK face and the emoji face";
    for (const gfx::Typeface& face : faces)
        EXPECT_EQ(face.impl()->shapingFontHandle, nullptr) << face.familyName() << " was shaped with";

    const ui::ShapedText hebrew = layout("שלום");
    EXPECT_EQ(ui::complexLayoutCount(), complexBefore + 1);
    ASSERT_FALSE(hebrew.blob.runs().empty());
    EXPECT_NE(hebrew.blob.runs().front().font.typeface().impl()->shapingFontHandle, nullptr);
}
