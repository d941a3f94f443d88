/*
 * Checks menus, toasts, tooltips, cards and the spinner in two ways: measured sizes are compared
 * with sums rebuilt from font metrics and fixed paddings, and painted results are read back from
 * the fixture's bitmap. In the metrics the ascent is negative, so descent minus ascent is a text's
 * height. Toast and tooltip sizes are rounded up to whole pixels, which the expected values repeat
 * with ceil. Tests that change a style work on a copy or on a style they construct themselves.
 */
#include "glimra/ui/darkTheme.h"
#include "glimra/ui/styles.h"
#include "glimra/ui/theme.h"
#include "tests/glimra/style/styleFixture.h"

#include <cmath>

using namespace glimra;
using namespace glimra::ui;

using PopupStyles = vantor::test::StyleFixture;
using Kind = MenuItemLook::Kind;

TEST_F(PopupStyles, MenuPopupSizes)
{
    auto style = lightTheme()->menuStyle();
    MenuItemLook one[] = { { Kind::Action, "Open" } };
    // A short label gives the minimum width of 150, the same floor that the max below applies.
    EXPECT_EQ(style->measurePopup(one), 150);
    EXPECT_EQ(style->measurePopupHeight(one), 36);
    MenuItemLook three[] = { { Kind::Action, "Open" }, { Kind::Separator }, { Kind::Action, "Close" } };
    // The separator and the second action together add 73 − 36 = 37.
    EXPECT_EQ(style->measurePopupHeight(three), 73);

    // Widest label + 40 for paddings and icon column, + widest shortcut + 40.
    std::string label = "Fetch all remotes and prune deleted branches";
    MenuItemLook wide[] = { { Kind::Action, label, true, false, nullptr, "Ctrl+Shift+F" }, { Kind::Action, "x" } };
    float expected = TextMeasurer(style->font).advance(label) + 40 + TextMeasurer(style->font).advance("Ctrl+Shift+F") + 40;
    EXPECT_FLOAT_EQ(style->measurePopup(wide), std::max(expected, 150.0f));
    EXPECT_EQ(style->measureBarItem(""), 20);
}

TEST_F(PopupStyles, HoveredDisabledItemHasNoHighlight)
{
    MenuStyle style = *lightTheme()->menuStyle();
    MenuItemLook item { Kind::Submenu, "", false, true };
    paintArea(200, 28);
    // The label is empty and the hover argument stays true for both paints, so enabled alone
    // decides whether pixel (100, 14) shows the highlight.
    style.paintItem(canvas.get(), item, 200, 0, true);
    EXPECT_EQ(gfx::alphaOf(at(100, 14)), 0); // no highlight
    EXPECT_EQ(countPixels([&](gfx::Color c) { return c == style.highlightedTextColor; }), 0);
    item.enabled = true;
    paintArea(200, 28);
    style.paintItem(canvas.get(), item, 200, 0, true);
    EXPECT_EQ(at(100, 14), style.highlightColor);
    EXPECT_EQ(gfx::alphaOf(at(2, 14)), 0); // inset by the popup padding
}

TEST_F(PopupStyles, MenuShortcutEndsAtTheRightPadding)
{
    MenuStyle style = *lightTheme()->menuStyle();
    MenuItemLook item { Kind::Action, "", true, false, nullptr, "F5" };
    paintArea(200, 28);
    style.paintItem(canvas.get(), item, 200, 0, false);
    gfx::RectF ink = inkedArea();
    // The text's origin is 200 − 8 minus its advance. The ink ends at that origin plus the right
    // ink bound, which may differ from the advance.
    float expectedRight = 200 - 8 - textAdvance("F5", style.font) + textInkBounds("F5", style.font).right;
    EXPECT_NEAR(ink.right, expectedRight, 1.5);
}

TEST_F(PopupStyles, ToastWrapRules)
{
    ToastStyle style = *lightTheme()->toastStyle();
    style.messageFont = Font("JetBrainsMono", 400, 0, 10);
    float cell = TextMeasurer(style.messageFont).advance("m");
    // In a monospaced font a width can be given in columns. The extra 0.01 keeps rounding from
    // rejecting a line of exactly that many characters.
    auto wrap = [&](const std::string& text, int columns) { return style.wrapLines(text, cell * float(columns) + 0.01f); };
    struct Case {
        const char* name;
        std::string text;
        int columns;
        std::vector<std::string> lines;
    };
    // A break uses up one space, the last one whose preceding text still fits. For "ab  cd" in 3
    // columns that is the second space, leaving "ab " and "cd"; for "ab  c" in 2 it is the first,
    // so the next line keeps a space. At 0 columns each line still takes one character, so
    // wrapping always moves on.
    const Case cases[] = {
        { "empty message", "", 10, {} },
        { "an empty paragraph stays", "ab\n\ncd", 10, { "ab", "", "cd" } },
        { "break at the last fitting space", "one two three", 8, { "one two", "three" } },
        { "first word fits, second does not", "alpha beta", 6, { "alpha", "beta" } },
        { "the last fitting space is taken", "ab  cd", 3, { "ab ", "cd" } },
        { "further spaces stay at the next line's start", "ab  c", 2, { "ab", " c" } },
        { "a word wider than the line breaks inside", "abcdefghij", 4, { "abcd", "efgh", "ij" } },
        { "whole characters only", "\xC3\xA9\xC3\xA9\xC3\xA9", 2, { "\xC3\xA9\xC3\xA9", "\xC3\xA9" } },
        { "a character wider than the line still forms one", "ab", 0, { "a", "b" } },
        { "line feed with carriage return", "a\r\nb", 5, { "a", "b" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrap(c.text, c.columns), c.lines);
    }
}

TEST_F(PopupStyles, ToastSizesAndPlaces)
{
    auto style = lightTheme()->toastStyle();
    gfx::FontMetrics title = fontMetrics(style->titleFont);
    float titleHeight = title.descent - title.ascent;
    EXPECT_EQ(style->measure("Fetched", "", false, 0, {}, false), (Size { 356, int(std::ceil(titleHeight + 32)) }));
    EXPECT_EQ(style->measure("Fetched", "", false, 0, {}, true).height, int(std::ceil(titleHeight + 35)));
    // One message line adds spacing and a line; an icon keeps the content at least 20 high.
    gfx::FontMetrics m = fontMetrics(style->messageFont);
    // Message lines include the leading, while the title's height leaves it out.
    float messageLine = m.descent - m.ascent + m.leading;
    EXPECT_EQ(style->measure("T", "short", false, 0, {}, false).height,
        int(std::ceil(titleHeight + 4 + messageLine + 32)));
    EXPECT_EQ(style->measure("T", "", false, 2, {}, false).height, int(std::ceil(titleHeight + 32 + 40)));

    auto buttons = style->actionRects(356, 120, { "Undo", "Open" }, true);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].left, 16);
    EXPECT_EQ(buttons[1].left, buttons[0].right + 8);
    EXPECT_EQ(buttons[0].height(), 28);
    // The bar takes 3 off the bottom and the padding 16, so the buttons end at 101 and start at
    // 73.
    EXPECT_EQ(buttons[0].bottom, int(120 - 16 - 3)); // above the bar
    EXPECT_EQ(buttons[0].width(), int(std::ceil(TextMeasurer(style->actionFont).advance("Undo") + 20)));
    EXPECT_EQ(style->closeButtonRect(356, 80), (Rect { 324, 16, 340, 32 }));
    // Of the height 83 the bar takes 3; the 20-pixel icon is centred in the remaining 80, from 30
    // to 50.
    EXPECT_EQ(style->iconRect(83, true), (Rect { 16, 30, 36, 50 }));
}

TEST_F(PopupStyles, ToastShadowIsBlurredAndTheBarShrinks)
{
    ToastStyle style = *lightTheme()->toastStyle();
    style.shadowColor = 0xff000000;
    paintArea(140, 120);
    // Moves the toast away from the bitmap's edges so that its shadow has room. Its bottom edge is
    // then at y 80, and the samples below it lie at 82 and 90.
    canvas->translate(20, 20);
    style.paint(canvas.get(), { 0, 0, 100, 60 }, "", {}, false, {}, 0.5f, false, -1);
    // The shadow spreads well below the toast (offset 4, sigma 12) and fades.
    EXPECT_GT(gfx::alphaOf(at(70, 20 + 60 + 10)), 0);
    EXPECT_LT(gfx::alphaOf(at(70, 20 + 60 + 10)), gfx::alphaOf(at(70, 20 + 60 + 2)));
    // Half the time left: the bar covers the left half of the bottom edge.
    EXPECT_EQ(at(20 + 25, 20 + 58), style.progressColor);
    EXPECT_NE(at(20 + 75, 20 + 58), style.progressColor);
}

TEST_F(PopupStyles, TooltipMeasureAndOutline)
{
    auto light = lightTheme()->tooltipStyle(), dark = darkTheme()->tooltipStyle();
    gfx::FontMetrics m = fontMetrics(light->font);
    float line = m.descent - m.ascent + m.leading;
    // Empty text still counts as one line, so only the width shrinks to the paddings.
    EXPECT_EQ(light->measure(""), (Size { 20, int(std::ceil(line + 12)) }));
    // The carriage return and line feed make one break, and the carriage return adds nothing to
    // the width.
    Size twoLines = light->measure("one\r\ntwo");
    EXPECT_EQ(twoLines.height, int(std::ceil(2 * line + 12)));
    EXPECT_EQ(twoLines.width, int(std::ceil(20 + std::max(textAdvance("one", light->font), textAdvance("two", light->font)))));

    paintArea(60, 40);
    light->paint(canvas.get(), { 0, 0, 60, 30 }, "");
    EXPECT_EQ(at(30, 0), light->background); // no outline
    paintArea(60, 40);
    dark->paint(canvas.get(), { 0, 0, 60, 30 }, "");
    EXPECT_EQ(at(30, 0), dark->borderColor);
}

TEST_F(PopupStyles, CardHeaderHeight)
{
    auto style = lightTheme()->cardStyle();
    gfx::FontMetrics t = fontMetrics(style->titleFont), d = fontMetrics(style->descriptionFont);
    // Without a title the header has no height, even when a description is given.
    EXPECT_EQ(style->measureHeader("", "description"), 0);
    EXPECT_FLOAT_EQ(style->measureHeader("Title", ""), t.descent - t.ascent);
    EXPECT_FLOAT_EQ(style->measureHeader("Title", "More"), t.descent - t.ascent + 4 + d.descent - d.ascent);

    CardStyle flat = *style;
    // With neither border nor shadow, the plain background must reach the topmost row.
    flat.borderWidth = 0;
    flat.shadowColor = 0;
    paintArea(50, 50);
    flat.paintBackground(canvas.get(), { 0, 0, 50, 50 });
    EXPECT_EQ(at(25, 0), flat.background);
}

TEST_F(PopupStyles, SpinnerWheelGeometryAndLeadingSpoke)
{
    SpinnerStyle style(0xffffffff, 0xff000000, 3, 0xff646464, Font("", 400, 0, 16));
    // 48 × 48 without a label: spokes 7.2 long from radius 16.8 to 24 around (24, 24).
    paintArea(48, 48);
    style.paint(canvas.get(), 48, 48, "", 0);
    // The pixel is about 21 from the centre, within the spoke's 16.8 to 24; the one at y 9 is only
    // about 15 away.
    EXPECT_EQ(at(23, 3), 0xffffffffu);  // spoke 0, pointing up, leads at angle 0
    EXPECT_EQ(gfx::alphaOf(at(23, 9)), 0); // inside radius 16.8
    paintArea(48, 48);
    // A turn of 90 degrees moves the lead from spoke 0 to spoke 3, so neighbouring spokes are 30
    // degrees apart and there are twelve.
    style.paint(canvas.get(), 48, 48, "", 90);
    EXPECT_EQ(at(44, 23), 0xffffffffu); // spoke 3 points right
    EXPECT_NE(at(23, 3), 0xffffffffu);
    // Spoke k + 1 is next brightest; spoke k − 1 is darkest (one tenth of the way).
    EXPECT_GT(gfx::redOf(style.spokeColor(4, 3)), gfx::redOf(style.spokeColor(5, 3)));
    // Spoke 2 comes last, eleven steps after spoke 3. A tenth of 255 is 25.5, cut to 25.
    EXPECT_EQ(style.spokeColor(2, 3), gfx::makeArgb(0xff, 25, 25, 25));
}

TEST_F(PopupStyles, SpinnerWithLabelLeavesRoomBelowTheWheel)
{
    SpinnerStyle style(0xffffffff, 0xff000000, 3, 0xffff0000, Font("", 400, 0, 16));
    paintArea(100, 100);
    style.paint(canvas.get(), 100, 100, "Loading", 0);
    // A 60-pixel wheel centred at (50, 40): spoke 0 reaches y 10 at the top.
    EXPECT_EQ(at(49, 11), 0xffffffffu);
    // The label's line box starts 20 below the wheel box.
    int firstRed = -1;
    // Scanning row by row finds the topmost red pixel. The spokes are grey, with equal red and
    // green, so they never match.
    for (int y = 0; y < 100 && firstRed < 0; ++y)
        for (int x = 0; x < 100; ++x)
            if (gfx::redOf(at(x, y)) > 150 && gfx::greenOf(at(x, y)) < 80) {
                firstRed = y;
                break;
            }
    gfx::FontMetrics m = fontMetrics(style.labelFont);
    // The baseline is at 80 minus the negative ascent, below y 80; the top ink bound then leads
    // from the baseline to the highest ink.
    EXPECT_NEAR(firstRed, 80 - m.ascent + textInkBounds("Loading", style.labelFont).top, 1.5);
}
