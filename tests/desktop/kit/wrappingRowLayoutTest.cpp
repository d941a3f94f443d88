// The bar layout that wraps rather than cuts: one plain row while its items
// fit, further lines in a narrower bar, each item whole, left items kept left
// and right ones right; and the column that gives such a bar its height.

#include "desktop/kit/flexItems.h"
#include "desktop/kit/wrappedBarColumnLayout.h"
#include "desktop/kit/wrappingRowLayout.h"
#include "glimra/ui/widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vantor::desktop;
using namespace glimra::ui;

namespace {

/** "← Prev", "Conflict 1 / 2", "Next ›" | spacer | "Use left", "Use right", "Mark resolved (2 left)". */
struct Bar {
    // Owns the layout and, through it, the items. The raw pointers below stay valid when this
    // pointer is moved into another parent, which the column test relies on.
    std::unique_ptr<Widget> widget = std::make_unique<Widget>();
    WrappingRowLayout* layout = nullptr;
    std::vector<Widget*> items;

    Bar()
    {
        auto row = std::make_unique<WrappingRowLayout>(44);
        row->setPadding(0, 14, 0, 14);
        row->setGap(8);
        row->setAlignItems(AlignItems::Center);
        const auto item = [&](Size size, FlexItem flex = fixedItem()) {
            auto child = std::make_unique<Widget>();
            child->setPreferredSize(size);
            items.push_back(row->addWidget(std::move(child), flex));
        };
        item({ 50, 20 });
        item({ 90, 16 });
        item({ 45, 20 });
        item({ 0, 0 }, spacerItem());
        item({ 70, 26 });
        item({ 75, 26 });
        item({ 137, 26 });
        // Taken before the move; afterwards row is empty, while the layout itself keeps its
        // address.
        layout = row.get();
        widget->setLayout(std::move(row));
    }

    // Asks the layout for its height at this width first, since the number of lines, and so the
    // height, depends on the width.
    void placeAt(std::int32_t width)
    {
        widget->setGeometry({ 0, 0, width, layout->heightFor(width) });
        widget->relayout();
    }
};

} // namespace

TEST(WrappingRowLayout, KeepsOneLineWhileTheItemsFitAndWrapsTheRestWholeBelow)
{
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        std::vector<Rect> rects; // the items but the spacer
    };
    // The items are 467 wide together, the padding is 28, and six gaps of 8 add 48, which gives
    // 543. Without the spacer one gap goes, so 535 still fits and 534 wraps. A further line adds
    // 34, the tallest item's 26 and a gap of 8: 44, 78, 112. At width 300 the first line is also
    // 26 high, though its own items reach just 20, so the second line starts at 9 + 26 + 8 = 43.
    const Case cases[] = {
        { "wide enough for one line", 600, 44,
            { { 14, 12, 64, 32 }, { 72, 14, 162, 30 }, { 170, 12, 215, 32 }, { 288, 9, 358, 35 }, { 366, 9, 441, 35 },
                { 449, 9, 586, 35 } } },
        { "exactly its natural width", 543, 44,
            { { 14, 12, 64, 32 }, { 72, 14, 162, 30 }, { 170, 12, 215, 32 }, { 231, 9, 301, 35 }, { 309, 9, 384, 35 },
                { 392, 9, 529, 35 } } },
        { "narrower, the items still fit one line without the spacer's room", 535, 44,
            { { 14, 12, 64, 32 }, { 72, 14, 162, 30 }, { 170, 12, 215, 32 }, { 223, 9, 293, 35 }, { 301, 9, 376, 35 },
                { 384, 9, 521, 35 } } },
        { "a pixel less: the last button takes a line of its own", 534, 78,
            { { 14, 12, 64, 32 }, { 72, 14, 162, 30 }, { 170, 12, 215, 32 }, { 367, 9, 437, 35 }, { 445, 9, 520, 35 },
                { 383, 43, 520, 69 } } },
        { "three lines, the right-hand buttons kept right", 300, 112,
            { { 14, 12, 64, 32 }, { 72, 14, 162, 30 }, { 170, 12, 215, 32 }, { 133, 43, 203, 69 }, { 211, 43, 286, 69 },
                { 149, 77, 286, 103 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar;
        EXPECT_EQ(bar.layout->naturalWidth(), 543);
        bar.placeAt(c.width);
        EXPECT_EQ(bar.widget->height(), c.height);
        std::vector<Rect> rects;
        for (Widget* item : bar.items) {
            // The spacer is the one item with no preferred width. Leaving it out makes the list
            // match the six expected rectangles.
            if (item->preferredSize().width > 0)
                rects.push_back(item->geometry());
        }
        EXPECT_EQ(rects, c.rects);
        // Repeats the rule behind the numbers above, so a case added with wrong rectangles still
        // fails if an item crosses the padding or the bottom.
        for (const Rect& rect : rects) {
            EXPECT_GE(rect.left, 14);
            EXPECT_LE(rect.right, c.width - 14) << "no item is cut by the bar's edge";
            EXPECT_LE(rect.bottom, c.height);
        }
    }
}

TEST(WrappingRowLayout, AnItemWiderThanALineGetsOneOfItsOwnNarrowedWhenItMayShrink)
{
    Widget bar;
    auto row = std::make_unique<WrappingRowLayout>(44);
    row->setPadding(0, 14, 0, 14);
    row->setGap(8);
    auto text = std::make_unique<Widget>();
    text->setPreferredSize({ 400, 16 });
    // The text gets the spacer's flex, which lets it shrink. At width 200 a line has 200 - 28 =
    // 172 pixels for a text of 400, so it takes a line to itself and is narrowed to 172.
    Widget* state = row->addWidget(std::move(text), spacerItem());
    // An empty spacer between the text and the button keeps the button on the right: its line ends
    // at 186, so it starts at 116.
    row->addWidget(std::make_unique<Widget>(), spacerItem());
    auto button = std::make_unique<Widget>();
    button->setPreferredSize({ 70, 26 });
    Widget* mark = row->addWidget(std::move(button), fixedItem());
    WrappingRowLayout* layout = row.get();
    bar.setLayout(std::move(row));

    // Two lines: 44 for the first, then 26 for the button and 8 for the gap.
    EXPECT_EQ(layout->heightFor(200), 78);
    bar.setGeometry({ 0, 0, 200, 78 });
    bar.relayout();
    EXPECT_EQ(state->geometry(), (Rect { 14, 14, 186, 30 })) << "narrowed to the line";
    EXPECT_EQ(mark->geometry(), (Rect { 116, 43, 186, 69 })) << "on the next line, at the right";
}

TEST(WrappedBarColumnLayout, GivesTheBarTheHeightOfItsLinesAndTheContentTheRest)
{
    Widget column;
    Bar bar;
    // The first child is laid out as the bar and the second as the content, so the order of these
    // two calls matters.
    Widget* barWidget = column.addChild(std::move(bar.widget));
    Widget* content = column.addChild(std::make_unique<Widget>());
    column.setLayout(std::make_unique<WrappedBarColumnLayout>());

    column.setGeometry({ 0, 0, 300, 400 });
    column.relayout();
    EXPECT_EQ(barWidget->geometry(), (Rect { 0, 0, 300, 112 }));
    // The content starts where the bar ends and runs to the bottom of the column, 400 - 112 = 288
    // pixels.
    EXPECT_EQ(content->geometry(), (Rect { 0, 112, 300, 400 }));

    // Fewer buttons take fewer lines once the column lays out again.
    bar.items.back()->setVisible(false);
    // Without the 137-pixel button, the other two on the right share the second line: 70 + 8 + 75
    // = 153 of the 272 pixels available. The bar drops from three lines to two.
    column.relayout();
    EXPECT_EQ(barWidget->geometry(), (Rect { 0, 0, 300, 78 }));
    EXPECT_EQ(content->geometry(), (Rect { 0, 78, 300, 400 }));

    // Wide enough for one line, and a window lower than the bar keeps the content at none.
    column.setGeometry({ 0, 0, 800, 30 });
    // One line needs 44 pixels but the column has 30, so the bar is cut to the column's height.
    EXPECT_EQ(barWidget->geometry(), (Rect { 0, 0, 800, 30 }));
    // The content becomes an empty rectangle at the bottom edge; its height must not go below
    // zero.
    EXPECT_EQ(content->geometry(), (Rect { 0, 30, 800, 30 }));
}
