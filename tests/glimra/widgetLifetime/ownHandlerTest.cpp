// Widgets whose signals' slots destroy or rebuild what sent them.

#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/comboBox.h"
#include "glimra/ui/menuBar.h"
#include "glimra/ui/menuBarWidget.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/select.h"
#include "glimra/ui/sidebar.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toaster.h"
#include "glimra/ui/treeView.h"
#include "glimra/ui/virtualTableView.h"

#include <functional>
#include <string>
#include <vector>

using namespace glimra::ui;

namespace {

// Adds to the window fixture a menu bar that can replace itself again and again from its own
// action. GoogleTest builds a new fixture for each test, so the count starts at zero every time.
class OwnHandlerTest : public vantor::test::WidgetFixture {
protected:
    /** A bar with File { Rebuild Ctrl+R } whose action installs a new bar built the same way. */
    std::unique_ptr<MenuBar> rebuildingBar()
    {
        auto bar = std::make_unique<MenuBar>();
        Menu* file = bar->addMenu(std::make_unique<Menu>("File"));
        // The closure belongs to the item that the new bar destroys, so it counts first and
        // touches nothing captured after setMenuBar(). The nested rebuildingBar() runs only when
        // the action is triggered, so building one bar does not recurse.
        file->addAction("Rebuild", [this] {
            ++rebuilds;
            window.setMenuBar(rebuildingBar()); // destroys the bar, the menu and this item
        }, { Key::Character, KeyModifier::Control, "r" });
        return bar;
    }

    // Kept in the fixture and not in the bar, since it has to outlive each bar it counts.
    int rebuilds = 0;
};

} // namespace

TEST_F(OwnHandlerTest, AnActionMayReplaceTheMenuBarFromAShortcut)
{
    window.setMenuBar(rebuildingBar());
    key(Key::Character, KeyModifier::Control, "r");
    // Reaches the bar that the first stroke installed; a count of 2 shows that its shortcut was
    // registered as well.
    key(Key::Character, KeyModifier::Control, "r");
    EXPECT_EQ(rebuilds, 2);
}

TEST_F(OwnHandlerTest, AnActionMayReplaceTheMenuBarFromItsPopup)
{
    window.setMenuBar(rebuildingBar());
    int triggered = 0;
    // Connected to the item of the first bar only. The action replaces that bar before the item
    // would emit, so this slot must stay silent.
    window.menuBar()->menuAt(0)->itemAt(0)->triggered.connect([&] { ++triggered; });
    click({ 10, 14 });
    ASSERT_EQ(window.openPopups().size(), 1u);
    // Moves onto the only item, which Enter then triggers while the popup is still showing the
    // menu about to be destroyed.
    key(Key::Down);
    key(Key::Enter);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(triggered, 0); // the item was gone before it could signal
    frame();
    click({ 10, 14 }); // the new bar works
    EXPECT_EQ(window.menuBarWidget()->openIndex(), std::size_t(0));
}

TEST_F(OwnHandlerTest, AnActionMayClearItsOwnMenu)
{
    auto menu = std::make_unique<Menu>();
    // The test keeps the menu and the popup gets a plain pointer, so the menu has to live until
    // the popup is gone. The action uses the same pointer to free the very item whose closure is
    // running.
    Menu* plain = menu.get();
    menu->addAction("Clear", [plain] { plain->clear(); });
    auto popup = std::make_unique<MenuPopup>(&window, plain, nullptr);
    window.addPopup(std::move(popup));
    click({ 20, 14 });
    EXPECT_EQ(plain->itemCount(), 0u);
    // A closed popup that the window owns is deleted at a frame, so this is where a leftover
    // reference to the cleared item would be used.
    frame();
}

TEST_F(OwnHandlerTest, ASelectionSlotMayDestroyTheSelectDuringAPick)
{
    // Rect takes left, top, right and bottom, so this is 200 by 40 pixels and ends at y 60, where
    // the list begins.
    auto* select = add(std::make_unique<Select>(Rect { 20, 20, 220, 60 }));
    select->addItem("one");
    select->addItem("two");
    select->selectionChanged.connect([&](std::optional<std::size_t>) { window.removeChild(select); });
    click({ 50, 40 });
    ASSERT_EQ(window.openPopups().size(), 1u);
    // 60 is the bottom of the select, 36 steps over row 0 and 10 goes into row 1, which makes y
    // 106. After this click the select pointer dangles, so the checks go through the window alone.
    click({ 50, 60 + 36 + 10 }); // row 1: the slot destroys the select, its list and this row widget
    EXPECT_TRUE(window.openPopups().empty());
    frame();
    // Would reach the destroyed select if the window still held it as the focus widget.
    key(Key::Enter);
}

TEST_F(OwnHandlerTest, APickSlotMayDestroyTheComboBox)
{
    auto* box = add(std::make_unique<ComboBox>(Rect { 20, 20, 260, 56 }));
    box->addItem("alpha");
    box->addItem("beta");
    box->itemSelected.connect([&](std::size_t) { window.removeChild(box); });
    // Lies 10 pixels inside the right edge at 260 and opens the list. The pick then comes from the
    // keyboard, so the slot destroys the box from within a key handler and not a mouse handler.
    click({ 250, 38 });
    key(Key::Down);
    key(Key::Enter);
    EXPECT_TRUE(window.openPopups().empty());
    frame();
}

TEST_F(OwnHandlerTest, AToastActionMayClearTheToaster)
{
    int ran = 0;
    ToastOptions options;
    options.title = "Pushed";
    // The action removes the toast that is running it. The count goes up before clear(), because
    // the closure may be gone afterwards.
    options.actions.push_back({ "Undo", [&] {
                                   ++ran;
                                   window.toaster().clear();
                               } });
    window.toaster().show(std::move(options));
    // A second toast makes clear() remove more than the sender.
    window.toaster().show({ .title = "Another", .durationMs = 0 });
    // Valid only until the click below, which destroys the toast; its geometry is copied out for
    // that reason.
    const Toast& toast = *window.toaster().toasts().front();
    const Rect area = toast.geometry();
    Point action;
    bool found = false;
    // Searches the toast row by row for the first point that belongs to action 0, so the test does
    // not depend on the toast's layout. actionAt() takes coordinates relative to the toast and
    // click() wants window coordinates: a hit at (12, 40) in a toast at (500, 20) gives (512, 60).
    for (int y = 0; y < area.height() && !found; ++y) {
        for (int x = 0; x < area.width() && !found; ++x) {
            if (toast.actionAt({ x, y }) == 0) {
                action = area.topLeft() + Point { x, y };
                found = true;
            }
        }
    }
    // Without a hit the click would go to a default point and the test would say nothing about the
    // action.
    ASSERT_TRUE(found);
    click(action);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(window.toaster().toasts().empty());
    frame();
}

TEST_F(OwnHandlerTest, ATreeSlotMayClearTheTreeOnAPress)
{
    auto* tree = add(std::make_unique<TreeView>(Rect { 0, 0, 300, 300 }));
    tree->addItem("a")->addChild("b");
    frame();
    // Frees the pressed item while the press is still being handled, and puts another in its
    // place.
    tree->itemPressed.connect([&](TreeView::Item*, Point, bool&) {
        tree->clear();
        tree->addItem("c");
    });
    click({ 100, 45 });
    // Neither the freed item nor "c", which now stands where it was, may be selected by the rest
    // of the press.
    EXPECT_TRUE(tree->selectedItems().empty());
    frame();
}

TEST_F(OwnHandlerTest, ATreeRefilledUnderARestingPointerForgetsItsRow)
{
    auto* tree = add(std::make_unique<TreeView>(Rect { 0, 0, 300, 300 }));
    const int h = tree->rowHeight();
    // Eight items, so that row 6 exists before the refill and does not exist after it.
    for (const char* text : { "a", "b", "c", "d", "e", "f", "g", "h" })
        tree->addItem(text);
    std::vector<TreeView::Item*> changes;
    tree->currentChanged.connect([&](TreeView::Item* item) { changes.push_back(item); });
    // The vertical middle of the row: with a height of 20 this is y 130, inside the band from 120
    // to 140.
    move({ 100, 6 * h + h / 2 }); // the pointer rests on row 6
    tree->setFocus(true);

    // The pointer does not move and no frame is drawn between the refill and the key, so the tree
    // has to forget the row in clear() itself.
    tree->clear();
    tree->addItem("x");
    TreeView::Item* y = tree->addItem("y");
    key(Key::Enter); // row 6 is gone: nothing to act on
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(tree->selectedItems().empty());

    // Only a new move makes a row count as hovered again. This is the middle of row 1, which is
    // "y", and Enter makes it current.
    move({ 100, h + h / 2 });
    key(Key::Enter);
    EXPECT_EQ(changes, std::vector<TreeView::Item*> { y });
    frame();
}

TEST_F(OwnHandlerTest, ADoubleClickSlotMayDestroyTheTable)
{
    // The least a table needs: ten rows of empty widgets. The table is given a plain pointer to
    // this local object, so it must be gone before the test returns, which the slot sees to.
    class Source : public VirtualTableView::IDataSource {
    public:
        std::size_t rowCount() override { return 10; }
        std::unique_ptr<Widget> createRowWidget() override { return std::make_unique<Widget>(); }
        void bindRow(Widget&, std::size_t) override { }
    } source;
    auto* table = add(std::make_unique<VirtualTableView>(&source, std::vector<VirtualTableView::Column> { { "a", 100 } }));
    table->setGeometry({ 0, 0, 400, 400 });
    table->reloadData();
    std::vector<unsigned long long> doubleClicked;
    table->rowDoubleClicked.connect([&](unsigned long long row) {
        // Recorded before the removal, since the closure is destroyed together with the table's
        // signal.
        doubleClicked.push_back(row);
        window.removeChild(table);
    });
    // Five pixels below the header, in row 0, and at x 50 in the middle of the 100-pixel column.
    const Point firstRow { 50, table->headerHeight() + 5 };
    // Counted beforehand so that the check below holds whatever else the window contains.
    const std::size_t children = window.children().size();
    click(firstRow);
    click(firstRow);
    EXPECT_EQ(doubleClicked, std::vector<unsigned long long> { 0 });
    EXPECT_EQ(window.children().size(), children - 1);
    click(firstRow); // lands on the bare window
    frame();
    EXPECT_EQ(doubleClicked.size(), 1u);
}

TEST_F(OwnHandlerTest, AWidgetDestroyedWhilePressedHoveredAndFocusedLeavesNoPointerBehind)
{
    glimra::ui::testing::EventLog log;
    auto* page = add(std::make_unique<glimra::ui::testing::RecordingWidget>("page", log, Rect { 0, 0, 800, 600 }));
    auto* doomed = page->addChild(std::make_unique<glimra::ui::testing::RecordingWidget>("doomed", log, Rect { 10, 10, 110, 60 }));
    // Lets the press below give it the focus, so that the window refers to it in three ways at
    // once: as hovered, pressed and focused.
    doomed->takesFocus = true;
    move({ 20, 20 });
    press({ 20, 20 });
    ASSERT_EQ(window.focusWidget(), doomed);
    page->removeChild(doomed);
    EXPECT_EQ(window.focusWidget(), nullptr);
    // Each input from here on would use one of the old references: the move the hovered widget,
    // the release the pressed one, the key the focused one.
    move({ 30, 30 });
    release({ 30, 30 });
    key(Key::Enter);
    click({ 20, 20 });
    // With the child gone, the last click falls through to the page, which covers the same point.
    EXPECT_EQ(log.back(), "page:release(20,20)");
}

TEST_F(OwnHandlerTest, ASlotMayDestroyTheWidgetThatEmittedFromAnInputHandler)
{
    // Each case builds a widget, connects a slot that destroys it, and sends the input that emits.
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // Gives three visible rows: 0 is the group, 1 its child and 2 the leaf. The window owns the
    // tree, so the returned pointer dangles as soon as a slot has removed it.
    auto doomedTree = [&] {
        auto* tree = add(std::make_unique<TreeView>(Rect { 0, 0, 300, 300 }));
        TreeView::Item* group = tree->addItem("group");
        group->addChild("child");
        tree->addItem("leaf");
        frame();
        return tree;
    };
    // The middle of a row: with a height of 24, row 2 gives y 60.
    auto rowPoint = [](TreeView* tree, int row) { return Point { 150, row * tree->rowHeight() + tree->rowHeight() / 2 }; };
    auto doomedSidebar = [&] {
        auto* sidebar = add(std::make_unique<Sidebar>(0, 0, 240, 600));
        std::size_t section = sidebar->addSection("Branches");
        sidebar->addSectionItem(section, "main");
        sidebar->addItem("Settings");
        frame();
        return sidebar;
    };
    const Point sidebarHeader { 100, 48 + 10 }; // below the 48-pixel header band
    // Adds the 36-pixel section header to the band above it, so y 94 is 10 pixels into "main", the
    // first item of the section.
    const Point sidebarItem { 100, 48 + 36 + 10 };
    const Case cases[] = {
        { "tree itemPressed", [&] {
              auto* tree = doomedTree();
              tree->itemPressed.connect([&, tree](TreeView::Item*, Point, bool&) { window.removeChild(tree); });
              click(rowPoint(tree, 2));
          } },
        { "tree currentChanged on a click", [&] {
              auto* tree = doomedTree();
              tree->currentChanged.connect([&, tree](TreeView::Item*) { window.removeChild(tree); });
              // Clicks the leaf, which was not current before; without a change there would be no
              // signal.
              click(rowPoint(tree, 2));
          } },
        { "tree itemCollapsed on a group row", [&] {
              auto* tree = doomedTree();
              tree->roots().front()->selectable = false; // a group row toggles wherever it is pressed
              tree->itemCollapsed.connect([&, tree](TreeView::Item*) { window.removeChild(tree); });
              click(rowPoint(tree, 0));
          } },
        { "sidebar sectionToggled", [&] {
              auto* sidebar = doomedSidebar();
              sidebar->sectionToggled.connect([&, sidebar](std::size_t, bool) { window.removeChild(sidebar); });
              click(sidebarHeader);
          } },
        { "sidebar itemSelected on a click", [&] {
              auto* sidebar = doomedSidebar();
              sidebar->itemSelected.connect([&, sidebar](std::size_t, std::optional<std::size_t>) { window.removeChild(sidebar); });
              click(sidebarItem);
          } },
        { "sidebar itemSelected on an arrow key", [&] {
              auto* sidebar = doomedSidebar();
              sidebar->itemSelected.connect([&, sidebar](std::size_t, std::optional<std::size_t>) { window.removeChild(sidebar); });
              // The key goes to the focused widget, so without this the slot would not run.
              sidebar->setFocus(true);
              key(Key::Down);
          } },
        { "table columnsChanged during a column resize", [&] {
              // No data source is needed, because the drag takes place in the header alone.
              auto* table = add(std::make_unique<VirtualTableView>(nullptr,
                  std::vector<VirtualTableView::Column> { { .title = "a", .width = 100, .resizable = true }, { "b", 100 } }));
              table->setGeometry({ 0, 0, 400, 300 });
              table->columnsChanged.connect([&, table] { window.removeChild(table); });
              const int y = table->headerHeight() / 2;
              // Column "a" is 100 wide, so x 100 is the divider after it. The move makes the slot
              // destroy the table in the middle of the drag, and the release then arrives with no
              // table to take it.
              press({ 100, y });
              move({ 150, y });
              release({ 150, y });
          } },
        { "panel resized during an edge drag", [&] {
              auto* panel = add(std::make_unique<ResizablePanel>(Rect { 0, 0, 300, 300 }));
              panel->setResizableEdges(ResizablePanel::Right);
              panel->resized.connect([&, panel](Size) { window.removeChild(panel); });
              // Four pixels inside the right edge at 300, close enough to grab it; the move drags
              // it 46 pixels to the left.
              press({ 296, 100 });
              move({ 250, 100 });
              release({ 250, 100 });
          } },
        { "sidebar widthChanged during an edge drag", [&] {
              auto* sidebar = doomedSidebar();
              sidebar->widthChanged.connect([&, sidebar](int) { window.removeChild(sidebar); });
              // The last pixel column of the 240-pixel sidebar, at a height well below its few
              // entries, so that the press takes the edge and not an item.
              press({ 239, 300 });
              move({ 300, 300 });
              release({ 300, 300 });
          } },
        { "scroll view scrolled by the wheel", [&] {
              auto* view = add(std::make_unique<ScrollView>(Rect { 0, 0, 200, 100 }));
              // 1000 pixels of content in a view of 100 leave 900 to scroll; with content that
              // fits, the wheel would change nothing and no signal would come.
              view->setContent(std::make_unique<Widget>(Rect { 0, 0, 200, 1000 }));
              view->scrolled.connect([&, view](int, int) { window.removeChild(view); });
              native().scroll({ 50, 50 }, 0, 3);
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        // The doomed widget was the window's only child, so an empty list proves that the slot
        // ran.
        EXPECT_TRUE(window.children().empty()) << "the slot did not run";
        frame();
        click({ 50, 50 }); // the window still routes input
        // Removes a widget whose slot did not run, so that one failed case does not spoil the
        // next.
        window.clearChildren();
    }
}

TEST_F(OwnHandlerTest, AButtonHiddenOrMovedByItsOwnPressSlotIsNotLeftPressed)
{
    // The slot abandons the press; the button's own press handler must not then start one.
    struct Case {
        const char* name;
        std::function<void(PushButton&)> slot;
    };
    const Case cases[] = {
        { "hidden", [](PushButton& button) { button.setVisible(false); } },
        { "moved to the window", [&](PushButton& button) { window.addChild(button.parent()->takeChild(&button)); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page lies at the window's origin, so the moved button keeps its place under the
        // pointer and the release lands on it again. That it still gives no click shows that the
        // press was dropped, not just missed.
        auto* page = add(std::make_unique<Widget>(Rect { 0, 0, 400, 300 }));
        auto* button = page->addChild(std::make_unique<PushButton>(Rect { 10, 10, 110, 40 }, "Toggle"));
        int clicks = 0;
        button->clicked.connect([&](ButtonClickEvent&) { ++clicks; });
        // Runs inside the press, before the button's own handling of it, which must then notice
        // that the button was hidden or moved.
        button->mousePressed.connect([&, button](MouseButtonPressEvent&) { c.slot(*button); });
        click({ 20, 20 });
        EXPECT_FALSE(button->isPressed());
        EXPECT_EQ(clicks, 0) << "the press was abandoned: no click";
        frame();
        window.clearChildren();
    }
}

TEST_F(OwnHandlerTest, AWidgetHiddenWhileItsDragIsHeldDragsNothingWhenShownAgain)
{
    // The release goes nowhere while the widget is hidden; once shown, a move with
    // no button held must not go on with the drag.
    struct Case {
        const char* name;
        std::function<Widget*(Widget& page)> build;
        Point press;
        Point step;                        // a first drag step, before the widget is hidden
        Point after;                       // over the part that took the press, once shown again
        // Each function casts to the type its own case has built, so build and state must be
        // changed together.
        std::function<int(Widget&)> state; // what a drag would change
    };
    const Case cases[] = {
        { "scroll view thumb",
            [](Widget& page) {
                auto* view = page.addChild(std::make_unique<ScrollView>(Rect { 0, 0, 200, 100 }));
                view->setContent(std::make_unique<Widget>(Rect { 0, 0, 200, 2000 }));
                return view;
            },
            { 196, 5 }, { 196, 6 }, { 196, 80 }, [](Widget& w) { return static_cast<ScrollView&>(w).scrollY(); } },
        { "panel edge",
            [](Widget& page) {
                auto* panel = page.addChild(std::make_unique<ResizablePanel>(Rect { 0, 0, 300, 200 }));
                panel->setResizableEdges(ResizablePanel::Right);
                return panel;
            },
            { 296, 100 }, { 290, 100 }, { 100, 100 }, [](Widget& w) { return w.width(); } },
        { "sidebar edge",
            [](Widget& page) { return page.addChild(std::make_unique<Sidebar>(0, 0, 240, 400)); },
            { 239, 100 }, { 250, 100 }, { 245, 100 }, [](Widget& w) { return w.width(); } },
        { "table column divider",
            [](Widget& page) {
                auto* table = page.addChild(std::make_unique<VirtualTableView>(nullptr,
                    std::vector<VirtualTableView::Column> { { .title = "a", .width = 100, .resizable = true }, { "b", 100 } }));
                table->setGeometry({ 0, 0, 400, 300 });
                return table;
            },
            { 100, 10 }, { 110, 10 }, { 60, 10 }, [](Widget& w) { return static_cast<VirtualTableView&>(w).columns()[0].width; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* page = add(std::make_unique<Widget>(Rect { 0, 0, 800, 600 }));
        Widget* widget = c.build(*page);
        frame();
        press(c.press);
        move(c.step);
        // Read after the first step, which may well have changed the value; only what happens
        // after the hiding counts.
        const int before = c.state(*widget);
        // Hidden while the button is down, so that the release below does not reach the widget and
        // cannot end its drag.
        widget->setVisible(false);
        release(c.step);
        widget->setVisible(true);
        move(c.after); // no button held
        EXPECT_EQ(c.state(*widget), before) << "the abandoned drag went on";
        window.clearChildren();
    }
}

TEST_F(OwnHandlerTest, AButtonHiddenWhileHoveredDropsItsHoverLook)
{
    struct Case {
        const char* name;
        bool hidePage; // an ancestor hidden rather than the button itself
    };
    for (const Case c : { Case { "button hidden", false }, Case { "its page hidden", true } }) {
        SCOPED_TRACE(c.name);
        auto* page = add(std::make_unique<Widget>(Rect { 0, 0, 400, 300 }));
        auto* button = page->addChild(std::make_unique<PushButton>(Rect { 10, 10, 110, 40 }, "Fetch"));
        Widget* hidden = c.hidePage ? page : static_cast<Widget*>(button);
        move({ 20, 20 });
        // Without the hover look in place first, the checks for its loss would pass for nothing.
        ASSERT_EQ(button->state(), Button::Hovered);
        hidden->setVisible(false);
        // The pointer has not moved since the hiding, so the look has to go with the hiding itself
        // and not with the next move.
        EXPECT_EQ(button->state(), Button::Normal);
        hidden->setVisible(true);
        move({ 300, 200 }); // shown again away from the pointer: nothing to leave
        EXPECT_EQ(button->state(), Button::Normal);
        move({ 20, 20 });
        EXPECT_EQ(button->state(), Button::Hovered) << "the pointer enters it afresh";
        window.clearChildren();
    }
}

// A button its own handler moves into another parent has left the pointer
// where it was: it drops its hover and press look as a hidden one does.
TEST_F(OwnHandlerTest, AButtonMovedElsewhereByItsOwnHandlerDropsItsHoverLook)
{
    struct Case {
        const char* name;
        bool onPress; // the press handler moves it rather than the click handler
    };
    for (const Case c : { Case { "moved on click", false }, Case { "moved on press", true } }) {
        SCOPED_TRACE(c.name);
        auto* from = add(std::make_unique<Widget>(Rect { 0, 0, 400, 300 }));
        // Starts at x 400, where the button's own (10, 10) becomes (410, 10) in the window. The
        // old spot at (20, 20) is then empty, and (420, 20) lies on the button.
        auto* to = add(std::make_unique<Widget>(Rect { 400, 0, 800, 300 }));
        auto* button = from->addChild(std::make_unique<PushButton>(Rect { 10, 10, 110, 40 }, "Move"));
        // Copies the three pointers, since the slot is kept by the button and must not refer to
        // locals of this loop.
        auto moveAway = [from, to, button] { to->addChild(from->takeChild(button)); };
        if (c.onPress)
            button->mousePressed.connect([moveAway](MouseButtonPressEvent&) { moveAway(); });
        else
            button->clicked.connect([moveAway](ButtonClickEvent&) { moveAway(); });
        move({ 20, 20 });
        ASSERT_EQ(button->state(), Button::Hovered);
        // In the press case the button is gone from under the pointer before the release; in the
        // click case it leaves after it. Both must end in the same state.
        click({ 20, 20 });
        // Proves that the handler ran; otherwise the states below would say nothing about a move.
        ASSERT_EQ(button->parent(), to);
        EXPECT_EQ(button->state(), Button::Normal);
        EXPECT_FALSE(button->isPressed());
        move({ 300, 200 }); // nothing to leave where it was
        EXPECT_EQ(button->state(), Button::Normal);
        move({ 420, 20 });
        EXPECT_EQ(button->state(), Button::Hovered) << "the pointer enters it afresh at its new place";
        window.clearChildren();
    }
}

TEST_F(OwnHandlerTest, AWidgetDestroyedUnderItsOpenContextMenuClosesTheMenu)
{
    auto* owner = add(std::make_unique<glimra::ui::Widget>(Rect { 20, 20, 220, 120 }));
    auto menu = std::make_unique<Menu>();
    int ran = 0;
    menu->addAction("First", [&] { ++ran; });
    menu->addAction("Second", [&] { ++ran; });
    // The owner now holds the menu, and the popup opened by the right click merely shows it.
    // Destroying the owner therefore frees the menu under an open popup.
    owner->setContextMenu(std::move(menu));
    click({ 50, 50 }, MouseButton::Right);
    ASSERT_EQ(window.openPopups().size(), 1u);

    window.removeChild(owner); // frees the menu the popup showed
    // Checked before any frame: the popup has to leave the layer at once, or the keys below would
    // go to a freed menu.
    EXPECT_TRUE(window.openPopups().empty());
    key(Key::Down);
    key(Key::Enter);
    frame();
    click({ 60, 60 });
    EXPECT_EQ(ran, 0);
}

TEST_F(OwnHandlerTest, TheWindowForgetsAMenuBarWidgetTakenOutOrCleared)
{
    auto bar = std::make_unique<MenuBar>();
    // The ampersand marks F as the mnemonic, which is what Alt+F looks for further down.
    bar->addMenu(std::make_unique<Menu>("&File"))->addAction("Quit", [] { });
    window.setMenuBar(std::move(bar));
    ASSERT_NE(window.menuBarWidget(), nullptr);

    // The widget is still alive here, held by the test, so the window has to forget it when it is
    // taken out and not only when it is destroyed.
    auto taken = window.takeChild(window.menuBarWidget());
    EXPECT_EQ(window.menuBarWidget(), nullptr);
    taken.reset();
    window.setGeometry({ 0, 0, 640, 480 }); // lays out without the bar
    // Layout and mnemonics are two places where the window would use its menu bar widget, and by
    // now that widget is deleted.
    key(Key::Character, KeyModifier::Alt, "f");

    window.setMenuBar(std::make_unique<MenuBar>());
    // The second way to lose the widget: it is destroyed with all the other children and is not
    // handed back. The same resize and key follow.
    window.clearChildren();
    EXPECT_EQ(window.menuBarWidget(), nullptr);
    window.setGeometry({ 0, 0, 800, 600 });
    key(Key::Character, KeyModifier::Alt, "f");
    frame();
}
