/*
 * Paints tree rows, tables, sidebars and scroll bars with the styles of the light and dark themes
 * into an in-memory bitmap, then reads pixels back to check positions and colours. A test first
 * calls paintArea for a blank bitmap, hands its canvas to the style, and then asks at, inkedArea
 * or countPixels what was drawn. Where the start of a text matters, its ink bounds are taken into
 * account, since the ink of a glyph need not begin at its origin.
 */
#include "glimra/ui/darkTheme.h"
#include "glimra/ui/image.h"
#include "glimra/ui/styles.h"
#include "glimra/ui/theme.h"
#include "tests/glimra/style/styleFixture.h"

using namespace glimra;
using namespace glimra::ui;

using ListStyles = vantor::test::StyleFixture;

namespace {

// Being uniform, the single white pixel keeps its colour at whatever size it is drawn, and its
// high green value keeps it out of the searches for red text.
Image opaqueIcon() { return Image::fromRgba(std::vector<std::uint8_t>(4, 0xff), 1, 1); }

} // namespace

TEST_F(ListStyles, TreeRowLaysOutDisclosureIconAndText)
{
    TreeViewStyle style = *lightTheme()->treeViewStyle();
    style.textColor = 0xffff0000;
    Image icon = opaqueIcon();
    TreeRowLook leaf { "x", &icon };
    paintArea(200, 30);
    style.paintItem(canvas.get(), leaf, { 0, 0, 200, 30 }, false);
    // Depth 0: icon from x 20 (7 down), text from x 42.
    EXPECT_EQ(at(20, 7), 0xffffffffu);
    EXPECT_EQ(gfx::alphaOf(at(19, 15)), 0);
    int firstRed = -1;
    // Going column by column makes the first hit the leftmost red pixel; without a hit the value
    // stays -1 and fails the comparison below.
    for (int x = 0; x < 200 && firstRed < 0; ++x)
        for (int y = 0; y < 30; ++y)
            if (gfx::redOf(at(x, y)) > 100 && gfx::greenOf(at(x, y)) < 100) {
                firstRed = x;
                break;
            }
    EXPECT_NEAR(firstRed, 42 + textInkBounds("x", style.font).left, 1.5);

    // Without an icon the text takes its place; a deeper row moves by the indent.
    leaf.icon = nullptr;
    leaf.depth = 2;
    paintArea(200, 30);
    style.paintItem(canvas.get(), leaf, { 0, 0, 200, 30 }, false);
    EXPECT_NEAR(inkedArea().left, 20 + 40 + textInkBounds("x", style.font).left, 1.5);
}

TEST_F(ListStyles, TreeDisclosurePointsRightOrDown)
{
    auto style = lightTheme()->treeViewStyle();
    // Empty text and no icon leave the triangle as the only ink. Both expected boxes are centred
    // on (10, 15), the middle of the 30-high row, so expanding turns the triangle in place.
    TreeRowLook parent { "", nullptr, nullptr, {}, true, false };
    paintArea(40, 30);
    style->paintItem(canvas.get(), parent, { 0, 0, 40, 30 }, false);
    EXPECT_EQ(inkedArea(), (gfx::RectF { 8, 11, 12, 19 })); // 4 wide, 8 high
    parent.expanded = true;
    paintArea(40, 30);
    style->paintItem(canvas.get(), parent, { 0, 0, 40, 30 }, false);
    EXPECT_EQ(inkedArea(), (gfx::RectF { 6, 13, 14, 17 })); // 8 wide, 4 high
}

TEST_F(ListStyles, TreeRowsMeetingTheClip)
{
    auto style = lightTheme()->treeViewStyle();
    std::vector<std::size_t> painted;
    // paintRows reaches this override through the virtual paintItem. It only records the row and
    // ignores the canvas, so the size of the bitmap does not matter.
    struct Recorder : TreeViewStyle {
        Recorder(const TreeViewStyle& base, std::vector<std::size_t>* rows)
            : TreeViewStyle(base)
            , rows(rows)
        {
        }
        std::vector<std::size_t>* rows;
        void paintItem(gfx::Canvas*, const TreeRowLook& row, const Rect&, bool) const override
        {
            rows->push_back(row.depth);
        }
    } recorder(*style, &painted);
    // The depth field carries the row index, so the recorder can tell which rows were painted.
    TreeRows rows { 5, std::nullopt, [](std::size_t i) { return TreeRowLook { "", nullptr, nullptr, {}, false, false, i }; } };
    paintArea(10, 10);
    recorder.paintRows(rows, canvas.get(), 100, { 0, 45, 100, 70 }); // cuts rows 1 and 2
    EXPECT_EQ(painted, (std::vector<std::size_t> { 1, 2 }));
    painted.clear();
    // Both clips only touch the rows, at y 0 here and at 5 × 30 = 150 below: a shared edge does
    // not count as meeting.
    recorder.paintRows(rows, canvas.get(), 100, { 0, -40, 100, 0 }); // above the first row
    recorder.paintRows(rows, canvas.get(), 100, { 0, 150, 100, 300 }); // below the last
    EXPECT_TRUE(painted.empty());
}

TEST_F(ListStyles, SelectedTreeRowOverridesTheItemColour)
{
    auto style = lightTheme()->treeViewStyle();
    TreeRowLook row { "W", nullptr, nullptr, 0xff00ff00 };
    row.selected = true;
    paintArea(100, 30);
    style->paintItem(canvas.get(), row, { 0, 0, 100, 30 }, true);
    EXPECT_EQ(at(2, 2), style->selectedBackground);
    EXPECT_EQ(countPixels([](gfx::Color c) { return gfx::greenOf(c) > 200 && gfx::redOf(c) < 100; }), 0);
}

TEST_F(ListStyles, TableLinesAreWholePixels)
{
    auto style = lightTheme()->tableStyle();
    paintArea(200, 50);
    // A line at a fraction goes to one whole pixel: 83.5 becomes column 84 and 39.6 becomes row
    // 40. The blank neighbours rule out a line spread over two columns.
    style->paintColumnDivider(canvas.get(), 83.5f, 0, 50);
    EXPECT_EQ(at(84, 10), style->borderColor);
    EXPECT_EQ(gfx::alphaOf(at(83, 10)), 0);
    EXPECT_EQ(gfx::alphaOf(at(85, 10)), 0);
    style->paintHeaderBottomBorder(canvas.get(), 39.6f, 150);
    EXPECT_EQ(at(149, 40), style->borderColor);
    EXPECT_EQ(gfx::alphaOf(at(150, 40)), 0);

    // With alpha 0 no line may appear. Either line would stretch the ink box upwards, since both
    // reach above the fill's top at y 20.
    style->borderColor = 0x00ffffff;
    paintArea(200, 50);
    style->paintColumnDivider(canvas.get(), 10, 0, 50);
    style->paintHeaderBottomBorder(canvas.get(), 10, 100);
    style->paintRowBackground(canvas.get(), { 0, 20, 200, 40 }, false, false, false);
    EXPECT_TRUE(inkedArea() == (gfx::RectF { 0, 20, 200, 40 })); // fills stay, lines go
}

TEST_F(ListStyles, TableRowBackgroundPrecedence)
{
    auto style = lightTheme()->tableStyle();
    struct Case {
        bool even, hovered, selected;
        gfx::Color expected;
    };
    // Selection beats hover, and hover beats the striping: the hovered row is not an even one, and
    // the last case sets all three flags.
    const Case cases[] = {
        { true, false, false, style->rowBackground },
        { false, false, false, style->alternateRowBackground },
        { false, true, false, style->rowHoverBackground },
        { true, true, true, style->rowSelectedBackground },
    };
    for (const auto& c : cases) {
        paintArea(10, 10);
        style->paintRowBackground(canvas.get(), { 0, 0, 10, 10 }, c.even, c.hovered, c.selected);
        EXPECT_EQ(at(5, 5), c.expected);
    }
}

TEST_F(ListStyles, TableHeaderTextRunsOnButCellTextIsClipped)
{
    auto style = lightTheme()->tableStyle();
    std::string title = "A header title far wider than its cell";
    paintArea(400, 40);
    style->paintHeaderCell(canvas.get(), { 0, 0, 60, 40 }, title);
    EXPECT_GT(inkedArea().right, 100);
    paintArea(400, 40);
    style->paintHeaderCell(canvas.get(), { 0, 0, 60, 40 }, "");
    EXPECT_TRUE(inkedArea().isEmpty());
    paintArea(400, 40);
    style->paintCellText(canvas.get(), { 0, 0, 60, 40 }, title);
    EXPECT_LE(inkedArea().right, 60);
}

TEST_F(ListStyles, SortIndicatorPointsTheRightWay)
{
    auto style = lightTheme()->tableStyle();
    paintArea(100, 40);
    style->paintSortIndicator(canvas.get(), { 0, 0, 100, 40 }, true);
    // x0 = 100 − 16 − 5 = 79; the tip is at the top when ascending.
    gfx::RectF up = inkedArea();
    EXPECT_NEAR(up.left, 79, 1);
    EXPECT_NEAR(up.right, 84, 1);
    int topRow = int(up.top), bottomRow = int(up.bottom) - 1;
    // Counts the pixels of a row within x 70 to 89, which encloses the triangle; the threshold of
    // 60 drops faint antialiased edges.
    auto widthOfRow = [&](int y) {
        int n = 0;
        for (int x = 70; x < 90; ++x)
            n += gfx::alphaOf(at(x, y)) > 60;
        return n;
    };
    EXPECT_LT(widthOfRow(topRow), widthOfRow(bottomRow));
}

TEST_F(ListStyles, SidebarTextColumnAndIcon)
{
    for (const auto& theme : { lightTheme(), darkTheme() }) {
        SidebarStyle style = *theme->sidebarStyle();
        style.textColor = 0xffff0000;
        float column = style.insetX + style.chevronSize + 8;
        // Finds the leftmost red column and subtracts the ink offset, which gives the x at which
        // the text was placed.
        auto textLeft = [&](const Image* icon) {
            paintArea(300, 32);
            style.paintItem(canvas.get(), { 0, 0, 300, 32 }, "x", icon, false, false);
            int first = -1;
            for (int x = 0; x < 300 && first < 0; ++x)
                for (int y = 0; y < 32; ++y)
                    if (gfx::redOf(at(x, y)) > 100 && gfx::greenOf(at(x, y)) < 100) {
                        first = x;
                        break;
                    }
            return float(first) - textInkBounds("x", style.font).left;
        };
        Image icon = opaqueIcon();
        Image empty;
        EXPECT_NEAR(textLeft(nullptr), column, 1.5);
        EXPECT_NEAR(textLeft(&empty), column, 1.5);
        EXPECT_NEAR(textLeft(&icon), column + 32, 1.5);
    }
    // The loop derives the column from the style's own fields and would follow a change of them,
    // so the resulting numbers are pinned here.
    EXPECT_EQ(lightTheme()->sidebarStyle()->insetX + lightTheme()->sidebarStyle()->chevronSize + 8, 32);
    EXPECT_EQ(darkTheme()->sidebarStyle()->insetX + darkTheme()->sidebarStyle()->chevronSize + 8, 28);
}

TEST_F(ListStyles, SidebarLinesAndHighlight)
{
    SidebarStyle style = *lightTheme()->sidebarStyle();
    paintArea(100, 50);
    // The rectangle is offset by (10, 10), but the border is expected in column 99, the last one
    // of a 100-wide panel starting at x 0: its size counts, not its position.
    style.paintBackground(canvas.get(), { 10, 10, 110, 60 });
    EXPECT_EQ(at(99, 20), style.borderColor); // the edge lies inside the panel
    EXPECT_EQ(at(98, 20), style.background);
    style.borderWidth = 0;
    style.dividerColor = 0x00e0e0e0;
    paintArea(100, 50);
    style.paintBackground(canvas.get(), { 0, 0, 100, 50 });
    style.paintDivider(canvas.get(), 20.5f, 100);
    EXPECT_EQ(at(99, 20), style.background);

    paintArea(100, 32);
    style.paintItem(canvas.get(), { 0, 0, 100, 32 }, "", nullptr, true, true);
    EXPECT_EQ(at(50, 16), style.selectedBackground); // selection wins over hover
    EXPECT_EQ(gfx::alphaOf(at(2, 16)), 0);           // inset 4 from the row's sides
}

TEST_F(ListStyles, ScrollBarColoursAndThumbPlacement)
{
    auto light = lightTheme()->scrollViewStyle(), dark = darkTheme()->scrollViewStyle();
    paintArea(8, 100);
    // The thumb starts at 30 and is 20 long, so y 40 is its middle and y 10 lies outside it, where
    // a track would show.
    light->paintVerticalScrollbar(canvas.get(), { 0, 0, 8, 100 }, 30, 20, true, true);
    EXPECT_EQ(gfx::alphaOf(at(4, 10)), 0);            // no track in the light style
    EXPECT_EQ(at(4, 40), light->thumbDragging);       // dragging wins over hover
    EXPECT_EQ(gfx::alphaOf(at(1, 40)), 0);            // inset 2 from the bar's edges
    paintArea(8, 100);
    dark->paintVerticalScrollbar(canvas.get(), { 0, 0, 8, 100 }, 30, 20, true, false);
    EXPECT_EQ(at(1, 10), dark->track);
    // A thumb longer than the bar is drawn whole.
    paintArea(100, 40);
    // The bar ends at x 10 and the thumb at x 20, so ink at x 15 can only come from an uncut
    // thumb.
    light->paintHorizontalScrollbar(canvas.get(), { 0, 0, 10, 8 }, 0, 20, false, false);
    EXPECT_GT(gfx::alphaOf(at(15, 4)), 0);
}
