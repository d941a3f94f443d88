/*
 * Drives a drop-down select by simulated clicks and keys, and checks where its list opens, which
 * row is marked and which signals follow. The placement arithmetic is tested on its own first,
 * with plain numbers and no window. The other tests share a fixture whose select sits in a
 * recording page: choices that are signalled collect in one vector, while the page's log shows
 * input that got past the select or its open list. Most tests add items, open the list, then act
 * on a row or a key and compare both records.
 */
#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/dropdownPlacement.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/select.h"
#include "glimra/ui/selectDropdown.h"

#include <optional>
#include <vector>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

TEST(DropdownPlacement, OpensWhereWholeRowsFit)
{
    struct Case {
        const char* name;
        std::size_t items;
        int below, above;
        bool expectAbove;
        int height;
    };
    // Rows of 36 px, at most 8 shown.
    const Case cases[] = {
        { "few rows, room below", 3, 500, 0, false, 108 },
        { "many rows scroll", 20, 500, 0, false, 288 },
        { "room only above", 3, 100, 200, true, 108 },
        { "neither fits: the larger side", 8, 100, 50, false, 72 },  // trunc(100 / 36) = 2 rows
        { "neither fits, above is larger", 8, 50, 150, true, 144 },
        { "no room at all still shows a row", 8, 20, 20, false, 36 }, // a tie goes below
        { "exactly enough below", 2, 72, 500, false, 72 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The height is a whole number of rows, limited by the items, the maximum and the room on
        // the chosen side: 20 items with 500 px below give 8 × 36 = 288, and 150 px above give 4 ×
        // 36 = 144.
        const DropdownPlacement placement = placeDropdown(36, 8, c.items, c.below, c.above);
        EXPECT_EQ(placement.above, c.expectAbove);
        EXPECT_EQ(placement.height, c.height);
    }
}

namespace {

// A 200 × 40 select inside a page that records the keys reaching it.
class SelectTest : public vantor::test::WidgetFixture {
protected:
    SelectTest()
    {
        // The page starts at the window's origin, so the select's geometry within it can be used
        // as window coordinates for clicks.
        page = add(std::make_unique<RecordingWidget>("page", log, Rect { 0, 0, 800, 600 }));
        select = page->addChild(std::make_unique<Select>(Rect { 20, 100, 220, 140 }, "Pick one"));
        select->selectionChanged.connect([this](std::optional<std::size_t> index) { changes.push_back(index); });
    }
    void addItems(int count)
    {
        for (int i = 0; i < count; ++i)
            select->addItem("item " + std::to_string(i));
    }
    /** The centre of a row of the open list, in window coordinates. */
    Point rowPoint(std::size_t row) const
    {
        // The list must be open, since its geometry and scroll offset are read here. Unscrolled
        // below the select, row 2 is at y 140 + 72 + 18 = 230.
        const Rect& list = select->dropdown()->geometry();
        return { list.left + 50, list.top + int(row) * 36 + 18 - select->dropdown()->scrollView()->scrollY() };
    }

    EventLog log;
    RecordingWidget* page = nullptr;
    Select* select = nullptr;
    std::vector<std::optional<std::size_t>> changes;
};

} // namespace

TEST_F(SelectTest, APickChoosesClosesAndLeavesTheFocusOnTheSelect)
{
    addItems(3);
    click({ 50, 120 });
    ASSERT_TRUE(select->isOpen());
    ASSERT_EQ(window.openPopups().size(), 1u);
    EXPECT_EQ(select->dropdown()->geometry(), (Rect { 20, 140, 220, 140 + 3 * 36 })); // below, as wide as the select

    click(rowPoint(2));
    // The braces make a vector of one element holding 2, not two empty ones.
    EXPECT_EQ(changes, std::vector<std::optional<std::size_t>> { 2 });
    EXPECT_FALSE(select->isOpen());
    EXPECT_TRUE(window.openPopups().empty());
    EXPECT_EQ(window.focusWidget(), select); // not a widget inside the closed list
    EXPECT_EQ(select->selectedText(), "item 2");
}

TEST_F(SelectTest, PickingTheChosenItemAgainSaysSoWithoutChangingTheChoice)
{
    addItems(3);
    std::vector<std::size_t> again;
    select->reselected.connect([&again](std::size_t index) { again.push_back(index); });
    select->setSelectedIndex(1);
    // Setting the index from code signals too, so the set-up's own entry is dropped before the
    // picks are checked.
    changes.clear();

    click({ 50, 120 });
    click(rowPoint(1)); // by mouse
    select->setFocus(true);
    key(Key::Enter);
    // The first Enter opens the list with row 1 marked, the second picks it. With the mouse pick
    // that makes two entries.
    key(Key::Enter); // by keys: the list opens on the chosen row
    EXPECT_EQ(again, (std::vector<std::size_t> { 1, 1 }));
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(select->isOpen());

    click({ 50, 120 });
    click(rowPoint(2));
    EXPECT_EQ(changes, std::vector<std::optional<std::size_t>> { 2 });
    EXPECT_EQ(again.size(), 2u) << "another item is a change, not a choice made again";
}

TEST_F(SelectTest, NearTheBottomTheListOpensAboveInWholeRows)
{
    addItems(20);
    // Only one 36 px row would fit below, while all 8 allowed rows fit above.
    select->setGeometry({ 20, 520, 220, 560 }); // 40 px below, 520 above
    click({ 50, 540 });
    ASSERT_TRUE(select->dropdown());
    EXPECT_EQ(select->dropdown()->geometry(), (Rect { 20, 520 - 288, 220, 520 }));
}

TEST_F(SelectTest, OpeningMarksAndShowsTheChosenRow)
{
    addItems(20);
    select->setSelectedIndex(15);
    click({ 50, 120 });
    EXPECT_EQ(select->dropdown()->hoveredIndex(), std::size_t(15));
    const int scrolled = select->dropdown()->scrollView()->scrollY();
    // Row 15 ends at 16 × 36 = 576 and the list shows 288 px, so rows 8 to 15 are in view.
    EXPECT_EQ(scrolled, 16 * 36 - 288); // the least scroll that shows row 15
}

TEST_F(SelectTest, KeysOpenNavigateAndPick)
{
    addItems(4);
    select->setFocus(true);
    key(Key::Enter);
    ASSERT_TRUE(select->isOpen());
    EXPECT_TRUE(log.empty()); // the select kept its Enter: no default button fires behind it

    key(Key::Up); // nothing marked: the last row
    EXPECT_EQ(select->dropdown()->hoveredIndex(), std::size_t(3));
    key(Key::Down); // stays on the last row
    EXPECT_EQ(select->dropdown()->hoveredIndex(), std::size_t(3));
    // From row 3 up to row 2, which Enter then picks.
    key(Key::Up);
    key(Key::Enter);
    EXPECT_EQ(changes, std::vector<std::optional<std::size_t>> { 2 });
    EXPECT_FALSE(select->isOpen());
    EXPECT_TRUE(select->hasFocus());

    key(Key::Character, KeyModifier::None, " "); // the space bar opens it too
    EXPECT_TRUE(select->isOpen());
    key(Key::Escape);
    EXPECT_FALSE(select->isOpen());
    // Still the one pick from before: Escape closes without choosing.
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_TRUE(log.empty());
}

TEST_F(SelectTest, APressOutsideClosesWithoutAChoiceAndReachesNothingBelow)
{
    addItems(3);
    click({ 50, 120 });
    click({ 600, 500 }); // the page is there
    EXPECT_FALSE(select->isOpen());
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(log.empty());

    click({ 50, 120 });
    // Three rows end at y 248, so this press at 258 is just past the list.
    click({ 50, 140 + 3 * 36 + 10 }); // below the rows, outside the list
    EXPECT_FALSE(select->isOpen());
}

TEST_F(SelectTest, WithoutItemsItOnlyMarksItselfOpen)
{
    click({ 50, 120 });
    EXPECT_TRUE(select->isOpen());
    EXPECT_TRUE(window.openPopups().empty());
    key(Key::Escape);
    EXPECT_FALSE(select->isOpen());
}

TEST_F(SelectTest, ItemChangesKeepTheChoiceWithoutSignals)
{
    addItems(4);
    select->setSelectedIndex(2);
    changes.clear();
    select->removeItem(0);
    EXPECT_EQ(select->selectedIndex(), std::size_t(1));
    EXPECT_EQ(select->selectedText(), "item 2");
    // The chosen item now sits at index 1; removing it empties the choice, again without a signal.
    select->removeItem(1);
    EXPECT_EQ(select->selectedIndex(), std::nullopt);
    select->setSelectedIndex(7); // out of range
    select->setSelectedIndex(std::nullopt); // unchanged
    EXPECT_TRUE(changes.empty());
    // Two items are left, so 0 is valid again, and both choosing and clearing signal.
    select->setSelectedIndex(0);
    select->setSelectedIndex(std::nullopt);
    EXPECT_EQ(changes, (std::vector<std::optional<std::size_t>> { 0, std::nullopt }));
}
