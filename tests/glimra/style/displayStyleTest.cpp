#include "glimra/ui/darkTheme.h"
#include "glimra/ui/styles.h"
#include "glimra/ui/textLines.h"
#include "glimra/ui/theme.h"
#include "tests/glimra/style/styleFixture.h"

#include <cmath>

using namespace glimra;
using namespace glimra::ui;

TEST(SplitLines, LineFeedsCarriageReturnsAndTheLastPiece)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { "", { "" } },
        { "one", { "one" } },
        { "one\r\ntwo\n", { "one", "two", "" } },
        { "a\n\nb", { "a", "", "b" } },
        { "end\r", { "end" } },
        { "mid\rdle", { "mid\rdle" } }, // a lone carriage return inside a line stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
}

TEST(PrintableLine, TabsReachTheNextStopAndControlCharactersAreDropped)
{
    struct Case {
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        { "\tREADME.md", "    README.md" }, // git's indented file lists
        { "ab\tc", "ab  c" },
        { "abcd\te", "abcd    e" },     // at a stop: a whole stop
        { "é\tx", "é   x" },             // a code point is one column
        { "bell\a and\x1b[1m", "bell and[1m" },
        { "del\x7f|c1\xc2\x85|nbsp\xc2\xa0", "del|c1|nbsp\xc2\xa0" }, // C1 goes, a no-break space stays
        { "mid\rdle\0", "middle" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(printableLine(c.line), c.shown) << c.line;
}

// A piece of a line drawn on its own (a word-highlight span) goes on from the
// column where the line's earlier pieces ended.
TEST(PrintableLine, APieceOfALineReachesTheStopsOfItsLine)
{
    struct Case {
        const char* piece;
        int firstColumn;
        const char* shown;
    };
    const Case cases[] = {
        { "\tx", 1, "   x" },
        { "\tx", 3, " x" },
        { "\tx", 4, "    x" }, // at a stop: a whole stop
        { " b;\t/*", 14, " b;   /*" },
        { "\x1b\t", 2, "  " },  // a dropped character takes no column
        { "plain", 7, "plain" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(printableLine(c.piece, c.firstColumn), c.shown) << c.piece << " at " << c.firstColumn;

    using namespace std::string_view_literals;
    struct Check {
        std::string_view line;
        bool printable;
    };
    const Check checks[] = {
        { "", true },
        { "caf\xc3\xa9 \xc2\xa0", true }, // a no-break space is printable
        { "lone lead \xc2", true },
        { "tab\t", false },
        { "del\x7f", false },
        { "c1\xc2\x9f", false },
        { "nul\0"sv, false },
    };
    for (const auto& c : checks) {
        EXPECT_EQ(isPrintableLine(c.line), c.printable) << c.line;
        EXPECT_EQ(printableLine(c.line) == c.line, c.printable) << c.line;
    }
}

using DisplayStyles = vantor::test::StyleFixture;

TEST_F(DisplayStyles, LabelDrawsTabsAsSpaceAndNoControlCharacterAsABox)
{
    auto style = lightTheme()->labelStyle();
    const auto picture = [&](const std::string& text) {
        paintArea(200, 30);
        style->paint(canvas.get(), { 0, 0, 200, 30 }, text);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 200; ++x)
                pixels.push_back(bitmap.pixel(x, y));
        }
        return pixels;
    };
    EXPECT_EQ(picture("\tfile.txt"), picture("    file.txt"));
    EXPECT_EQ(picture("a\x01\x1f\x7f" "b"), picture("ab"));
}

TEST_F(DisplayStyles, LabelCentresItsBlockOfLines)
{
    auto style = makeLabelStyle(0xff000000, Font("", 400, 0, 13));
    gfx::FontMetrics m = fontMetrics(style->font);
    float lineHeight = m.descent - m.ascent + m.leading;
    paintArea(100, 100);
    style->paint(canvas.get(), { 10, 0, 100, 100 }, "one\r\ntwo\n");
    // Three lines (the last empty): the first baseline sits half the block above the middle.
    float firstBaseline = (100 - 3 * lineHeight) / 2 - m.ascent;
    gfx::RectF ink = inkedArea();
    EXPECT_NEAR(ink.top, firstBaseline + textInkBounds("one", style->font).top, 1.5);
    EXPECT_NEAR(ink.bottom, firstBaseline + lineHeight + textInkBounds("two", style->font).bottom, 1.5);
    EXPECT_GE(ink.left, 10);
}

TEST_F(DisplayStyles, LabelTallerThanItsRectangleStartsAboveIt)
{
    auto style = lightTheme()->labelStyle();
    paintArea(60, 80);
    style->paint(canvas.get(), { 0, 30, 60, 35 }, "a\nb\nc");
    EXPECT_LT(inkedArea().top, 30); // nothing is clipped by the style
}

TEST_F(DisplayStyles, BadgeSizesFollowTheInkAndPaddings)
{
    auto style = lightTheme()->badgeStyle();
    EXPECT_EQ(style->sizeFor("", false), (Size { 20, 8 }));
    EXPECT_EQ(style->sizeFor("", true), (Size { 36, 8 }));
    gfx::RectF ink = textInkBounds("main", style->font);
    Size size = style->sizeFor("main", false);
    EXPECT_EQ(size.width, int(std::ceil(ink.width())) + 20);
    EXPECT_EQ(size.height, int(ink.height()) + 8);
    // The close mark sits after the text's ink, centred vertically.
    Rect mark = style->iconRect({ 0, 0, 80, 21 }, "main");
    EXPECT_EQ(mark.left, 10 + int(ink.width()) + 4);
    EXPECT_EQ(mark.top, (21 - 12) / 2);
    EXPECT_EQ(mark.width(), 12);
}

TEST_F(DisplayStyles, BadgeVariantColours)
{
    auto light = lightTheme()->badgeStyle(), dark = darkTheme()->badgeStyle();
    for (int custom : { 4, 7, -1 }) {
        EXPECT_EQ(dark->colorsFor(custom).background, dark->background) << custom;
        EXPECT_EQ(dark->colorsFor(custom).foreground, dark->foreground) << custom;
    }
    // The four variants follow the theme: a near-black tag would vanish on a dark window.
    for (int variant = 0; variant < 4; ++variant) {
        EXPECT_EQ(light->colorsFor(variant).foreground, lightBadgeVariants[std::size_t(variant)].foreground);
        EXPECT_EQ(dark->colorsFor(variant).foreground, darkBadgeVariants[std::size_t(variant)].foreground);
    }
    EXPECT_NE(dark->colorsFor(0).background, light->colorsFor(0).background);
}

TEST_F(DisplayStyles, OutlinedVariantShowsItsBorderOnlyWithAWidth)
{
    BadgeStyle style = *lightTheme()->badgeStyle();
    style.borderWidth = 0; // the theme's is 1: the outline badge is its outline
    paintArea(60, 20);
    style.paint(canvas.get(), { 0, 0, 60, 20 }, "", 3, false, false);
    EXPECT_TRUE(inkedArea().isEmpty()); // no fill, no border, no text

    style.borderWidth = 1;
    paintArea(60, 20);
    style.paint(canvas.get(), { 0, 0, 60, 20 }, "", 3, false, false);
    EXPECT_FALSE(inkedArea().isEmpty());
    EXPECT_EQ(gfx::alphaOf(at(30, 10)), 0); // still no fill
    paintArea(60, 20);
    style.paint(canvas.get(), { 0, 0, 60, 20 }, "", 1, false, false); // a variant without border colour
    EXPECT_EQ(at(0, 10), style.colorsFor(1).background);
}

TEST_F(DisplayStyles, HoveredCloseMarkGetsADiscAndStaysReadable)
{
    auto style = lightTheme()->badgeStyle();
    Rect rect { 0, 0, 60, 20 };
    Rect mark = style->iconRect(rect, "x");
    int cx = (mark.left + mark.right) / 2, cy = (mark.top + mark.bottom) / 2;
    for (int variant : { 0, 1, 3 }) { // dark fill, light fill, no fill
        SCOPED_TRACE(variant);
        BadgeColors colours = style->colorsFor(variant);
        paintArea(60, 20);
        style->paint(canvas.get(), rect, "x", variant, true, false);
        gfx::Color plainRim = at(mark.left + 1, cy);
        paintArea(60, 20);
        style->paint(canvas.get(), rect, "x", variant, true, true);
        EXPECT_EQ(at(cx, cy), colours.foreground); // the mark keeps the text colour
        EXPECT_NE(at(mark.left + 1, cy), plainRim); // the disc shows round it
    }
}

TEST_F(DisplayStyles, KeycapFaceShadowAndSize)
{
    auto style = lightTheme()->kbdStyle();
    EXPECT_EQ(style->sizeFor(""), (Size { 12, 6 }));
    // A descending letter makes a taller keycap.
    EXPECT_GT(style->sizeFor("g").height, style->sizeFor("a").height);

    paintArea(40, 24);
    canvas->clipRect({ 0, 0, 40, 20 }); // the widget's clip
    style->paint(canvas.get(), { 0, 0, 40, 20 }, "");
    EXPECT_LT(gfx::alphaOf(at(20, 0)), 255);            // above the face: only half the outline
    EXPECT_EQ(at(20, 10), style->background);       // the face
    EXPECT_EQ(at(20, 19), style->shadowColor);      // the one-pixel edge under it
    EXPECT_EQ(gfx::alphaOf(at(20, 21)), 0);              // the rest of the shadow is clipped
}

TEST_F(DisplayStyles, ProgressFillFollowsTheValue)
{
    ProgressIndicatorStyle style(0xff202020, 0xff00ff00, 0xffff0000, 0.0f, 0.0f);
    struct Case {
        double value, minimum, maximum;
        int filledUpTo; // first x that shows the track
    };
    const Case cases[] = {
        { 25, 0, 100, 25 },
        { 0, 0, 100, 0 },   // at the minimum: no fill
        { 7, 7, 7, 0 },     // empty range: no fill
        { 15, 10, 20, 50 }, // half of a shifted range
        { NAN, 0, 100, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " in " << c.minimum << ".." << c.maximum);
        paintArea(100, 10);
        style.paint(canvas.get(), 100, 10, c.value, c.minimum, c.maximum);
        if (c.filledUpTo > 0) {
            EXPECT_EQ(at(c.filledUpTo - 1, 5), style.fillColor);
        }
        EXPECT_EQ(at(c.filledUpTo, 5), style.trackColor);
        EXPECT_EQ(at(0, 0) == style.fillColor || at(0, 0) == style.trackColor, true); // square corners
    }
    style.borderWidth = 2;
    paintArea(100, 10);
    style.paint(canvas.get(), 100, 10, 0, 0, 100);
    EXPECT_EQ(at(0, 5), style.borderColor);
    EXPECT_EQ(at(2, 5), style.trackColor);
}

TEST_F(DisplayStyles, SliderThumbAndFillPositions)
{
    SliderStyle style(0xff404040, 0xff00ff00, 0xffffffff, 0xffffffff, 0x00000000, 4, 0, 10, 0, 0);
    paintArea(100, 20);
    style.paint(canvas.get(), 100, 20, 0, 0, 100, 0);
    EXPECT_EQ(at(10, 10), style.thumbColor); // thumb centred at x 10
    EXPECT_EQ(at(50, 10), style.trackColor); // no fill
    EXPECT_EQ(gfx::alphaOf(at(50, 4)), 0);        // the track is 4 thick

    paintArea(100, 20);
    style.paint(canvas.get(), 100, 20, 100, 0, 100, 0);
    EXPECT_EQ(at(90, 10), style.thumbColor);
    EXPECT_EQ(at(50, 10), style.fillColor);

    // Vertical at its maximum: thumb at y = r, the whole track filled.
    paintArea(20, 100);
    style.paint(canvas.get(), 20, 100, 1, 0, 1, 1);
    EXPECT_EQ(at(10, 10), style.thumbColor);
    EXPECT_EQ(at(10, 50), style.fillColor);
    // An empty range paints as at the minimum; a value outside the range leaves the track.
    paintArea(100, 20);
    style.paint(canvas.get(), 100, 20, 5, 3, 3, 0);
    EXPECT_EQ(at(10, 10), style.thumbColor);
}

TEST_F(DisplayStyles, TabWidthAddsItsParts)
{
    auto style = lightTheme()->tabViewStyle();
    float title = textAdvance("History", style->font);
    EXPECT_FLOAT_EQ(style->measureTab("History", false, false, false), title + 24);
    EXPECT_FLOAT_EQ(style->measureTab("History", true, false, false), title + 46);
    EXPECT_FLOAT_EQ(style->measureTab("History", false, true, false), title + 40);
    EXPECT_FLOAT_EQ(style->measureTab("History", false, false, true), title + 35);
    EXPECT_FLOAT_EQ(style->measureTab("History", true, true, true), title + 73);
    gfx::RectF close = style->closeButtonRect({ 0, 100, 120, 140 });
    EXPECT_EQ(close, gfx::RectF::fromXYWH(120 - 6 - 12, 100 + 16 - 6, 12, 12));
}

TEST_F(DisplayStyles, HoveredTabTitleFallsBackToTheNormalColour)
{
    TabViewStyle style = *lightTheme()->tabViewStyle();
    style.tabText = 0xffff0000;
    paintArea(120, 32);
    style.paintTab(canvas.get(), { 0, 0, 120, 32 }, "Ш", false, true, false, false, false);
    EXPECT_GT(countPixels([](gfx::Color c) { return gfx::redOf(c) - gfx::greenOf(c) > 150; }), 5);
}
