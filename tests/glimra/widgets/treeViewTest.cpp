/*
 * Exercises a TreeView through simulated clicks, keys and drags as well as direct calls, and
 * checks its visible rows, selection, focus and signals. The fixture places the tree in a page
 * that logs the keys the tree leaves unhandled, so an empty log means the tree consumed them.
 * Current-item signals collect in one list, which tests clear after their setup so that it holds
 * just the effects of the step under test. Items are added by the tests themselves, since the tree
 * starts empty.
 */
#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/event.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/treeView.h"
#include "glimra/ui/treeViewContent.h"

#include <string>
#include <vector>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;
using Item = TreeView::Item;

namespace {

// A 300 × 150 tree (5 rows of 30 px visible) inside a page that records the keys reaching it.
class TreeViewTest : public vantor::test::WidgetFixture {
protected:
    // Page and tree both start at (0, 0), so tree coordinates are window coordinates too, and the
    // points computed below can go straight to the mouse helpers.
    TreeViewTest()
    {
        page = add(std::make_unique<RecordingWidget>("page", log, Rect { 0, 0, 400, 400 }));
        tree = page->addChild(std::make_unique<TreeView>(Rect { 0, 0, 300, 150 }));
        tree->currentChanged.connect([this](Item* item) { changes.push_back(item); });
        h = tree->rowHeight();
    }
    /** "a" with children "a1" "a2", then "b". */
    void fill()
    {
        a = tree->addItem("a");
        a1 = a->addChild("a1");
        a2 = a->addChild("a2");
        b = tree->addItem("b");
    }
    // The middle of a row, moved up by the scroll offset. With 30 px rows and no scrolling, row 3
    // gives y = 3 * 30 + 15 = 105. The row counts visible rows, so a collapsed parent shifts the
    // numbers of the rows after it.
    Point rowPoint(std::size_t row, int x = 150) const { return { x, int(row) * h + h / 2 - tree->scrollOffset() }; }
    // Keeps the order in which the tree reports its selected items, so comparisons against a list
    // check that order as well.
    std::vector<std::string> selectedTexts() const
    {
        std::vector<std::string> texts;
        for (Item* item : tree->selectedItems())
            texts.push_back(item->text);
        return texts;
    }

    EventLog log;
    RecordingWidget* page = nullptr;
    TreeView* tree = nullptr;
    std::vector<Item*> changes;
    int h = 0;
    Item *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;
};

} // namespace

TEST_F(TreeViewTest, ExpandingAndCollapsingRebuildsTheRows)
{
    fill();
    std::vector<Item*> collapsed;
    tree->itemCollapsed.connect([&](Item* item) { collapsed.push_back(item); });
    EXPECT_EQ(tree->visibleRows().size(), 4u); // items start expanded
    EXPECT_EQ(tree->content()->height(), 4 * h);

    // Collapsing "a" takes "a1" and "a2" out of the rows, leaving "a" and "b".
    tree->toggleExpanded(a);
    EXPECT_EQ(tree->visibleRows().size(), 2u);
    EXPECT_EQ(collapsed, std::vector<Item*> { a });
    EXPECT_FALSE(tree->itemRect(a1).has_value()); // inside a collapsed parent

    tree->toggleExpanded(b); // a leaf: nothing
    EXPECT_EQ(collapsed.size(), 1u);
    // There are no child rows to hide, yet the collapse signal is still emitted, which makes the
    // count 2.
    b->setExpanded(false); // the setter works on leaves too
    EXPECT_EQ(collapsed.size(), 2u);
}

TEST_F(TreeViewTest, RemovingAnItemDropsItsSelectedDescendants)
{
    fill();
    tree->setSelectionMode(TreeView::SelectionMode::Multi);
    tree->setSelectedItems({ a1, b });
    changes.clear();
    tree->removeItem(a);
    // The signal carries an item that is still selected, "b", rather than the "a1" that went away
    // with its parent.
    EXPECT_EQ(changes, std::vector<Item*> { b });
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "b" });
    EXPECT_EQ(tree->visibleRows().size(), 1u);

    changes.clear();
    Item* c = tree->addItem("c");
    tree->removeItem(c); // not selected: nothing is emitted
    EXPECT_TRUE(changes.empty());
}

TEST_F(TreeViewTest, RemovingManyItemsAtOnceDropsTheirSubtreesAndAnnouncesTheSelectionOnce)
{
    fill();
    Item* c = tree->addItem("c");
    Item* c1 = c->addChild("c1");
    Item* d = tree->addItem("d");
    tree->setSelectionMode(TreeView::SelectionMode::Multi);
    // One selected item survives the removal below ("a1"), one is removed directly ("b") and one
    // goes both directly and with its parent ("c1").
    tree->setSelectedItems({ a1, b, c1 });
    changes.clear();
    // c1 lies inside c, which goes too; a null item is skipped.
    tree->removeItems({ a2, c1, nullptr, b, c });
    // Two selected items go in one call, but a single signal follows, carrying the survivor.
    EXPECT_EQ(changes, std::vector<Item*> { a1 });
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "a1" });
    std::vector<std::string> rows;
    for (const auto& row : tree->visibleRows())
        rows.push_back(row.item->text);
    EXPECT_EQ(rows, (std::vector<std::string> { "a", "a1", "d" }));

    changes.clear();
    tree->removeItems({ d });
    tree->removeItems({});
    EXPECT_TRUE(changes.empty()) << "nothing selected went";
    // Just "a" is left at the top level; "b", "c" and "d" were removed.
    EXPECT_EQ(tree->roots().size(), 1u);
}

TEST_F(TreeViewTest, ReorderingChildrenMovesTheRowsAndKeepsTheItemsAsTheyWere)
{
    fill();
    Item* c = tree->addItem("c");
    // Collapsed first, so the test can see that reordering keeps the expansion state.
    tree->toggleExpanded(a);
    tree->setSelectionMode(TreeView::SelectionMode::Multi);
    tree->setSelectedItems({ b, a });
    changes.clear();
    const auto rows = [this] {
        std::vector<std::string> texts;
        for (const auto& row : tree->visibleRows())
            texts.push_back(row.item->text);
        return texts;
    };

    // A null parent stands for the top level; the list gives all its items in their new order.
    tree->reorderChildren(nullptr, { c, b, a });
    EXPECT_EQ(rows(), (std::vector<std::string> { "c", "b", "a" }));
    // The selection keeps the order in which it was set, "b" before "a". Both rows moved, but this
    // order does not come from the rows.
    EXPECT_EQ(selectedTexts(), (std::vector<std::string> { "b", "a" }));
    EXPECT_TRUE(changes.empty()) << "the selection did not change";
    EXPECT_FALSE(a->expanded);
    tree->toggleExpanded(a);
    tree->reorderChildren(a, { a2, a1 });
    EXPECT_EQ(rows(), (std::vector<std::string> { "c", "b", "a", "a2", "a1" }));
    EXPECT_EQ(a->children.front().get(), a2);
    // The rows are now c, b, a, a2, a1, so hit testing at row 3 must find "a2" at its new place.
    EXPECT_EQ(tree->itemAt(rowPoint(3)), a2);
}

TEST_F(TreeViewTest, ClickSelectionFollowsTheModeAndModifiers)
{
    // Rows: 0 a, 1 a1, 2 a2, 3 b.
    struct Click {
        // Indexes the rows listed above, which holds because the items start expanded and these
        // clicks land clear of the disclosure triangle.
        std::size_t row;
        KeyModifier modifiers;
    };
    struct Case {
        const char* name;
        TreeView::SelectionMode mode;
        std::vector<Click> clicks;
        std::vector<std::string> selected;
    };
    const auto None = KeyModifier::None, Shift = KeyModifier::Shift, Meta = KeyModifier::Meta,
               Control = KeyModifier::Control;
    // In "the anchor stays", a plain click sets the anchor at row 2. Shift on row 3 selects 2 to
    // 3, then Shift on row 0 selects 0 to 2: the range is rebuilt from the anchor, and row 3 drops
    // out. In "meta toggles", row 3 is added to row 1, then row 1 is taken out.
    const Case cases[] = {
        { "none", TreeView::SelectionMode::None, { { 1, None } }, {} },
        { "single ignores modifiers", TreeView::SelectionMode::Single, { { 1, None }, { 3, Shift } }, { "b" } },
        { "multi range from the anchor", TreeView::SelectionMode::Multi, { { 1, None }, { 3, Shift } },
            { "a1", "a2", "b" } },
        { "the anchor stays", TreeView::SelectionMode::Multi, { { 2, None }, { 3, Shift }, { 0, Shift } },
            { "a", "a1", "a2" } },
        { "meta toggles", TreeView::SelectionMode::Multi, { { 1, None }, { 3, Meta }, { 1, Meta } }, { "b" } },
        { "control is no toggle", TreeView::SelectionMode::Multi, { { 1, None }, { 3, Control } }, { "b" } },
        { "shift wins over meta", TreeView::SelectionMode::Multi, { { 0, None }, { 2, Shift | Meta } },
            { "a", "a1", "a2" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New items for each case, so no selection or anchor row carries over from the case
        // before.
        tree->clear();
        fill();
        tree->setSelectionMode(c.mode);
        for (const Click& click : c.clicks)
            this->click(rowPoint(click.row), MouseButton::Left, click.modifiers);
        EXPECT_EQ(selectedTexts(), c.selected);
    }
}

TEST_F(TreeViewTest, PressesArmAndReleasesComplete)
{
    fill();
    // The disclosure triangle of "a" (depth 0): x from paddingLeft to paddingLeft + disclosureSize.
    click(rowPoint(0, 8));
    // The click on the triangle collapsed "a" without selecting it.
    EXPECT_EQ(tree->visibleRows().size(), 2u);
    EXPECT_TRUE(tree->selectedItems().empty());

    press(rowPoint(0));
    release(rowPoint(1)); // another row: nothing
    EXPECT_TRUE(tree->selectedItems().empty());

    // "a" is still collapsed, so row 1 is now "b" and not "a1".
    click(rowPoint(1));
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "b" });
    EXPECT_TRUE(tree->hasFocus());
}

TEST_F(TreeViewTest, AHandledPressStopsExpansionAndSelectionButFocuses)
{
    fill();
    // The flag is passed by reference: setting it tells the tree that the press has been dealt
    // with.
    tree->itemPressed.connect([](Item*, Point, bool& handled) { handled = true; });
    // The first click would collapse "a" and the second would select "b" if the handler did not
    // claim the presses.
    click(rowPoint(0, 8));
    click(rowPoint(3));
    EXPECT_EQ(tree->visibleRows().size(), 4u);
    EXPECT_TRUE(tree->selectedItems().empty());
    EXPECT_TRUE(tree->hasFocus());
}

TEST_F(TreeViewTest, RightPressRequestsAContextMenuAndChangesNothing)
{
    fill();
    std::vector<Point> requests;
    tree->contextMenuRequested.connect([&](Point p) { requests.push_back(p); });
    tree->setScrollOffset(0);
    click(rowPoint(2, 40), MouseButton::Right);
    // The signal reports the pressed point itself, not the row's corner.
    EXPECT_EQ(requests, std::vector<Point> { rowPoint(2, 40) });
    EXPECT_TRUE(tree->selectedItems().empty());
}

TEST_F(TreeViewTest, APressOnTheRowsLeavesTheFocusOnTheTreeForTheArrowKeys)
{
    fill();
    click(rowPoint(1));
    EXPECT_EQ(window.focusWidget(), tree); // not the scroll view inside it
    key(Key::Down);
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "a2" });
}

TEST_F(TreeViewTest, HandledKeysStopAtTheTree)
{
    fill();
    tree->setFocus(true);
    key(Key::Down);
    key(Key::End);
    EXPECT_TRUE(log.empty()); // the page around it saw none of them
    key(Key::Character, KeyModifier::None, "x");
    // A character the tree has no use for travels on to the page, which shows that the empty log
    // above was not just a page that hears nothing.
    EXPECT_EQ(log, EventLog { "page:key:x" });
}

TEST_F(TreeViewTest, KeyboardSkipsRowsThatCannotBeSelected)
{
    // 0 "group" (not selectable, with children), 1 "one", 2 "two".
    Item* group = tree->addItem("group");
    group->selectable = false;
    group->addChild("one");
    group->addChild("two");
    tree->setFocus(true);

    key(Key::Down); // nothing selected, no hot row: the first selectable row
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "one" });
    key(Key::Up); // nothing selectable above
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "one" });
    key(Key::Home); // row 0 cannot be selected: the next one that can
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "one" });
    key(Key::End);
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "two" });

    key(Key::Left); // a leaf: the hot row goes to its parent, the selection stays
    // The hot row can rest on row 0, "group", although that row cannot be selected.
    EXPECT_EQ(tree->hotRow(), std::size_t(1) - 1);
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "two" });
}

TEST_F(TreeViewTest, ShiftArrowsExtendFromTheAnchorInMultiMode)
{
    tree->setSelectionMode(TreeView::SelectionMode::Multi);
    for (const char* text : { "r0", "r1", "r2", "r3", "r4", "r5" })
        tree->addItem(text);
    click(rowPoint(1));
    changes.clear();
    for (int i = 0; i < 3; ++i)
        key(Key::Down, KeyModifier::Shift);
    EXPECT_EQ(selectedTexts(), (std::vector<std::string> { "r1", "r2", "r3", "r4" }));
    // One signal per key press: "r2", "r3" and "r4".
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes.back()->text, "r4"); // the newest row each time
    // The signals name the row just reached, while the tree's current item remains the anchor,
    // "r1".
    EXPECT_EQ(tree->currentItem()->text, "r1");
}

TEST_F(TreeViewTest, PageKeysMoveByTheRowsThatFit)
{
    for (int i = 0; i < 20; ++i)
        tree->addItem("row " + std::to_string(i));
    tree->setFocus(true);
    // With nothing selected this lands on row 0, so the page step below ends on row 5.
    key(Key::Down);
    key(Key::PageDown); // 150 / 30 = 5 rows
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "row 5" });
    key(Key::PageDown, KeyModifier::Control); // left to the ancestors
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "row 5" });
    key(Key::End);
    // With 30 px rows the content is 600 px high, so the last row is fully in view at offset 450.
    EXPECT_EQ(tree->scrollOffset(), 20 * h - 150); // scrolled to show the last row
}

TEST_F(TreeViewTest, HitTestingCountsTheScrollOffset)
{
    for (int i = 0; i < 20; ++i)
        tree->addItem("row " + std::to_string(i));
    frame(); // the rows (and the content's height) are rebuilt when needed: here by painting
    // One and a half rows: at 30 px, an offset of 45. View y 0 is then content y 45, in row 1. The
    // two misses below fall at content y -15, above the first row, and 645, past the end at 600.
    tree->setScrollOffset(h + h / 2);
    EXPECT_EQ(tree->itemAt({ 10, 0 })->text, "row 1");
    EXPECT_EQ(tree->itemAt({ 10, -h * 2 }), nullptr);
    EXPECT_EQ(tree->itemAt({ 10, 20 * h }), nullptr);
    const auto rect = tree->itemRect(tree->roots()[2].get());
    ASSERT_TRUE(rect.has_value());
    // The rectangle is in view coordinates. Row 2 spans 60 to 90 in the content, less 45, so 15 to
    // 45 in the view.
    EXPECT_EQ(*rect, (Rect { 0, 2 * h - (h + h / 2), 300, 3 * h - (h + h / 2) }));
}

TEST_F(TreeViewTest, ADragLeavesFromTheRowWhereTheThresholdIsCrossed)
{
    fill();
    tree->setItemDragEnabled(true);
    // Brings the rows up to date before the mouse goes to them.
    frame();
    std::vector<std::string> dragged;
    std::optional<DragImage> image;
    tree->itemDragStarted.connect([&](Item* item, DragStartEvent& event) {
        dragged.push_back(item->text);
        image = event.dragImage();
    });
    // From row 0, 3 px above its bottom, 6 px down: the drag starts, in row 1.
    native().dragMouse({ 100, h - 3 }, { { 100, h + 3 } });
    // The press was in row 0, but the item reported is the one under the pointer when the drag
    // starts.
    EXPECT_EQ(dragged, std::vector<std::string> { "a1" });
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->bitmap.width(), 300);
    EXPECT_EQ(image->bitmap.height(), h);
    // Measured from the corner of the dragged row's picture: the pointer is 3 px into row 1.
    EXPECT_EQ(image->hotspot, (Point { 100, 3 }));

    tree->setItemDragEnabled(false);
    // A move of 35 px, far more than the 6 px that started a drag before, and the count still
    // stays at 1.
    press({ 100, 5 });
    move({ 100, 40 });
    EXPECT_EQ(dragged.size(), 1u);
}
