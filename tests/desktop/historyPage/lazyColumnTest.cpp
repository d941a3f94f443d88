// The details panel's lazy column: only the items on screen or within a
// screen of it have widgets, each at its offset across the column's width;
// scrolling makes the items it reaches and destroys those it leaves.

#include "desktop/historyPage/lazyColumn.h"
#include "desktop/kit/fittedScrollPane.h"
#include "glimra/ui/scrollView.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include <map>

using vantor::desktop::LazyColumn;
using vantor::desktop::FittedScrollPane;

namespace {

/** An item's widget that counts how often its item was made and how many widgets live. */
class CountedItem : public glimra::ui::Widget {
public:
    CountedItem(int& live)
        : m_live(live)
    {
        ++m_live;
    }
    ~CountedItem() override { --m_live; }

private:
    int& m_live;
};

class LazyColumnTest : public vantor::test::WidgetFixture {
protected:
    // Padding 10 above and below, 5 left, 20 right; 100 rows of 30 px, and after
    // the 50th (at y 1510) a marker of no height.
    std::unique_ptr<LazyColumn> makeColumn()
    {
        auto column = std::make_unique<LazyColumn>(10, 20, 10, 5);
        for (std::size_t i = 0; i < 101; ++i) {
            column->addItem([this, i] {
                ++made[i];
                return std::make_unique<CountedItem>(live);
            },
                i == marker ? 0 : 30);
        }
        return column;
    }

    /** The column in a 400 × 300 pane that it follows. */
    LazyColumn* showInPane()
    {
        auto made = makeColumn();
        column = made.get();
        const int height = made->contentHeight();
        auto owned = std::make_unique<FittedScrollPane>(std::move(made), height);
        column->followViewport(*owned->scrollView());
        pane = add(std::move(owned));
        pane->setGeometry({ 0, 0, 400, 300 });
        return column;
    }

    static constexpr std::size_t marker = 50;
    std::map<std::size_t, int> made; // times each item was made
    int live = 0;
    LazyColumn* column = nullptr;
    FittedScrollPane* pane = nullptr;
};

} // namespace

TEST_F(LazyColumnTest, OnlyTheItemsNearTheScreenHaveWidgetsEachAtItsOffset)
{
    showInPane();
    EXPECT_EQ(column->contentHeight(), 10 + 100 * 30 + 10);
    // A screen of 300 px and one below it: the rows starting above y 600.
    EXPECT_EQ(live, 20);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_NE(column->itemWidget(i), nullptr) << i;
    EXPECT_EQ(column->itemWidget(20), nullptr);
    EXPECT_EQ(column->itemWidget(100), nullptr);
    // The pane is shorter than the column: its scroll bar takes 10 px of the 400.
    EXPECT_EQ(column->itemWidget(0)->geometry(), (Rect { 5, 10, 370, 40 }));
    EXPECT_EQ(column->itemWidget(19)->geometry(), (Rect { 5, 580, 370, 610 }));
}

TEST_F(LazyColumnTest, ScrollingMakesTheItemsItReachesAndDestroysThoseItLeaves)
{
    showInPane();
    pane->scrollView()->setScrollY(1500);
    EXPECT_EQ(column->itemWidget(0), nullptr) << "a screen and more above";
    ASSERT_NE(column->itemWidget(marker), nullptr) << "an item of no height on screen is made too";
    EXPECT_EQ(column->itemWidget(marker)->geometry(), (Rect { 5, 1510, 370, 1510 }));
    EXPECT_NE(column->itemWidget(49), nullptr);
    EXPECT_NE(column->itemWidget(55), nullptr);
    EXPECT_EQ(column->itemWidget(100), nullptr);
    EXPECT_LE(live, 32) << "three screens of ten rows, the two cut at their edges and the marker";

    pane->scrollView()->setScrollY(0);
    ASSERT_NE(column->itemWidget(0), nullptr);
    EXPECT_EQ(made[0], 2) << "made again on the way back";
    EXPECT_EQ(column->itemWidget(0)->geometry(), (Rect { 5, 10, 370, 40 }));
    EXPECT_EQ(column->itemWidget(marker), nullptr);
    EXPECT_EQ(live, 20);
}

TEST_F(LazyColumnTest, ItemsFollowTheColumnsWidthAndATallerScreen)
{
    showInPane();
    pane->setGeometry({ 0, 0, 600, 600 });
    EXPECT_EQ(column->itemWidget(0)->geometry(), (Rect { 5, 10, 570, 40 }));
    EXPECT_NE(column->itemWidget(39), nullptr) << "two screens of 600 px below the top";
    EXPECT_EQ(live, 40);
}

TEST_F(LazyColumnTest, WithoutAScrollViewEveryItemIsMade)
{
    LazyColumn* plain = add(makeColumn());
    plain->setGeometry({ 0, 0, 300, plain->contentHeight() });
    EXPECT_EQ(live, 101);
    EXPECT_EQ(plain->itemWidget(100)->geometry(), (Rect { 5, 2980, 280, 3010 }));
}

// Items as tall as their width makes them (a patch shown unified when narrow):
// narrowing the column moves every item below such an item, and the pane
// scrolls over the height the column has at its width.
TEST_F(LazyColumnTest, ItemsWhoseHeightFollowsTheWidthMoveTheItemsBelow)
{
    auto made = std::make_unique<LazyColumn>(10, 20, 10, 5);
    // Item 1 is 40 px tall when at least 300 px wide, else 90 px; items 0 and 2 keep 30 px.
    for (std::size_t i = 0; i < 3; ++i) {
        auto make = [this] { return std::make_unique<CountedItem>(live); };
        if (i == 1)
            made->addItem(make, LazyColumn::HeightForWidth([](int width) { return width >= 300 ? 40 : 90; }));
        else
            made->addItem(make, 30);
    }
    column = made.get();
    EXPECT_EQ(column->contentHeightAt(325), 10 + 30 + 40 + 30 + 10) << "items 300 px wide";
    EXPECT_EQ(column->contentHeightAt(324), 10 + 30 + 90 + 30 + 10);
    auto owned = std::make_unique<FittedScrollPane>(std::move(made),
        FittedScrollPane::HeightForWidth([plain = column](int width) { return plain->contentHeightAt(width); }));
    column->followViewport(*owned->scrollView());
    pane = add(std::move(owned));

    pane->setGeometry({ 0, 0, 400, 100 }); // scrolls: the items are 400 − 10 − 25 = 365 wide
    EXPECT_EQ(column->itemWidget(1)->geometry(), (Rect { 5, 40, 370, 80 }));
    EXPECT_EQ(column->itemWidget(2)->geometry(), (Rect { 5, 80, 370, 110 }));
    EXPECT_EQ(column->itemTop(2), 80);
    EXPECT_EQ(pane->scrollView()->contentSize().height, 120);

    pane->setGeometry({ 0, 0, 300, 100 }); // 265 wide
    EXPECT_EQ(column->itemWidget(1)->geometry(), (Rect { 5, 40, 270, 130 }));
    EXPECT_EQ(column->itemWidget(2)->geometry(), (Rect { 5, 130, 270, 160 }));
    EXPECT_EQ(column->itemTop(2), 130);
    EXPECT_EQ(pane->scrollView()->contentSize().height, 170);
}
