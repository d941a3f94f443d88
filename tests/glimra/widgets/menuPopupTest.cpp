/*
 * Tests where popups are placed and how menu popups react to mouse and keys. The placement
 * functions are checked on plain rectangles first; the fixture then opens real popups over a
 * recording owner that fills the window, so an event that slips past a popup lands in `log`, while
 * picked actions land in `ran`. The later tests put the window on a simulated screen with a panel
 * and check that menus, submenus, lists and tooltips stay on the visible part, and that a menu too
 * high for it scrolls. Row positions come from the popup itself, which keeps the click points
 * right after scrolling.
 */
#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/comboBox.h"
#include "glimra/ui/comboBoxDropdown.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/popupPlacement.h"
#include "glimra/ui/select.h"
#include "glimra/ui/selectDropdown.h"
#include "glimra/ui/tooltip.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/tooltipController.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

TEST(PopupPlacement, OpensBesideWhatOpensItAndNeverPastTheArea)
{
    // The area spans x 0 to 800 and y 28 to 600; the sums in the cases run against those edges.
    const Rect area = Rect::fromXYWH(0, 28, 800, 572); // below a desktop's panel
    const Size menu { 150, 200 };
    struct Case {
        const char* name;
        Rect placed;
        Rect expected;
    };
    // A menu that does not fit flips so that its far edge meets the point: 500 + 200 passes 600,
    // so the top becomes 500 - 200 = 300, and 700 + 150 passes 800, so the left becomes 550. If
    // flipping does not fit either, it is shifted: 500 high at y 150 ends at 650, and going up
    // would start at -350, so the top becomes 600 - 500 = 100. Only a menu higher than the area
    // loses height: 900 is cut to 572, starting at 28.
    const Case cases[] = {
        { "room below and to the right: at the point", placeAtPoint({ 100, 100 }, menu, area), Rect::fromXYWH(100, 100, 150, 200) },
        { "near the bottom: upward", placeAtPoint({ 100, 500 }, menu, area), Rect::fromXYWH(100, 300, 150, 200) },
        { "near the right edge: leftward", placeAtPoint({ 700, 100 }, menu, area), Rect::fromXYWH(550, 100, 150, 200) },
        { "near both: upward and leftward", placeAtPoint({ 700, 500 }, menu, area), Rect::fromXYWH(550, 300, 150, 200) },
        { "room on neither side: moved in", placeAtPoint({ 100, 150 }, { 150, 500 }, area), Rect::fromXYWH(100, 100, 150, 500) },
        { "higher than the area: cut to it", placeAtPoint({ 100, 300 }, { 150, 900 }, area), Rect::fromXYWH(100, 28, 150, 572) },
        { "a submenu to the right of its menu", placeBeside(Rect::fromXYWH(100, 100, 150, 200), 140, menu, area),
          Rect::fromXYWH(250, 140, 150, 200) },
        { "a submenu at the right edge: to the left", placeBeside(Rect::fromXYWH(600, 100, 150, 200), 140, menu, area),
          Rect::fromXYWH(450, 140, 150, 200) },
        { "a submenu near the bottom: moved up", placeBeside(Rect::fromXYWH(100, 300, 150, 200), 500, menu, area),
          Rect::fromXYWH(250, 400, 150, 200) },
        // 150 px to the right, 200 to the left: the larger side, moved in over its menu.
        { "a submenu with room on neither side", placeBeside(Rect::fromXYWH(200, 100, 450, 200), 140, { 300, 200 }, area),
          Rect::fromXYWH(0, 140, 300, 200) },
        { "moved inside, not cut", movedInside(Rect::fromXYWH(700, 580, 200, 700), area), Rect::fromXYWH(600, 28, 200, 700) },
        { "no area: left where it is", movedInside(Rect::fromXYWH(700, 580, 200, 100), Rect {}), Rect::fromXYWH(700, 580, 200, 100) },
    };
    // A submenu uses its menu's edges instead of a point: beside 600 to 750 the right side would
    // end at 900, so it goes to 600 - 150 = 450. Vertically it shifts instead of flipping: 500 +
    // 200 passes 600, so the top is 400. movedInside keeps the size, so a rectangle of height 700
    // starts at the area's top, 28, and still runs out below. An empty area leaves the rectangle
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.placed, c.expected);
    }
}

namespace {

// Popups of a menu "One", "Two", separator, "Three", "More" ▸ { "Deep" }, "Off" (disabled).
// Theme metrics: rows 28 high, separators 9, 4 px of padding.
class MenuPopupTest : public vantor::test::WidgetFixture {
protected:
    MenuPopupTest()
    {
        // Covers the whole window, so what a popup fails to consume reaches this widget and is
        // written to `log`.
        owner = add(std::make_unique<RecordingWidget>("owner", log, Rect { 0, 0, 800, 600 }));
        // `text` is captured by value. It points to a string literal, so the pointer stays good
        // after the loop ends.
        for (const char* text : { "One", "Two" })
            menu.addAction(text, [this, text] { ran.push_back(text); });
        menu.addSeparator();
        menu.addAction("Three", [this] { ran.push_back("Three"); });
        auto deep = std::make_unique<Menu>();
        deep->addAction("Deep", [this] { ran.push_back("Deep"); });
        menu.addSubmenu("More", std::move(deep));
        menu.addAction("Off", [this] { ran.push_back("Off"); })->setEnabled(false);
    }
    MenuPopup* open(Point at)
    {
        auto popup = std::make_unique<MenuPopup>(owner, &menu, nullptr);
        MenuPopup* plain = popup.get();
        // The position is set before the window takes the popup over. The returned pointer does
        // not own it.
        plain->popupAt(at);
        window.addPopup(std::move(popup));
        return plain;
    }
    Point rowPoint(MenuPopup* popup, std::size_t index) const
    {
        // itemTop is relative to the popup and takes scrolling into account. The 10 px lead into a
        // row of 28. For "More", index 4, itemTop is 4 + 28 + 28 + 9 + 28 = 97, so with the popup
        // at y 50 the point has y 157.
        return { popup->geometry().left + 20, popup->geometry().top + int(popup->itemTop(index)) + 10 };
    }

    EventLog log;
    RecordingWidget* owner = nullptr;
    Menu menu;
    std::vector<std::string> ran;
};

} // namespace

TEST_F(MenuPopupTest, RowsStackFromThePaddingAndPressesTriggerThem)
{
    Menu small;
    small.addAction("a", [this] { ran.push_back("a"); });
    small.addAction("b", [this] { ran.push_back("b"); });
    small.addSeparator();
    small.addAction("c", [this] { ran.push_back("c"); });
    auto popup = std::make_unique<MenuPopup>(owner, &small, nullptr);
    MenuPopup* plain = popup.get();
    plain->popupAt({ 100, 50 });
    window.addPopup(std::move(popup));
    EXPECT_EQ(plain->height(), 4 + 28 + 28 + 9 + 28 + 4);

    struct Case {
        float y;
        std::optional<std::size_t> row;
    };
    // The spans are a 4 to 32, b 32 to 60, the separator 60 to 69 and c 69 to 97, with padding up
    // to 101. A row includes its top edge, so 4 gives row 0 and 69 gives row 3. The separator does
    // have an index, 2, though it cannot be picked.
    const Case cases[] = { { 2, std::nullopt }, { 4, 0 }, { 40, 1 }, { 64, 2 }, { 69, 3 }, { 96, 3 }, { 99, std::nullopt } };
    for (const auto& c : cases)
        EXPECT_EQ(plain->itemIndexAt(c.y), c.row) << c.y;

    click({ 120, 50 + 64 }); // the separator: nothing
    click({ 120, 50 + 2 });  // the padding: nothing
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(window.openPopups().size(), 1u);
    press({ 120, 50 + 40 }, MouseButton::Right); // any button picks, on the press
    EXPECT_EQ(ran, std::vector<std::string> { "b" });
    EXPECT_TRUE(window.openPopups().empty());
    // The owner lies under these points too, so an empty log shows that the popup kept the
    // presses, even those that picked nothing.
    EXPECT_TRUE(log.empty());
}

TEST_F(MenuPopupTest, ArrowsSkipSeparatorsAndDisabledItemsWithoutWrapping)
{
    MenuPopup* popup = open({ 100, 50 });
    // The steps run on one popup, so a step starts from the row the previous one left hovered. The
    // last one ends on row 1, which is why Enter then runs "Two".
    struct Step {
        Key key;
        std::optional<std::size_t> hovered;
    };
    const Step steps[] = {
        { Key::Up, 4 },   // nothing hovered: the last pickable item ("Off" is disabled)
        { Key::Down, 4 }, // nothing below
        { Key::Up, 3 },
        { Key::Up, 1 },   // over the separator
        { Key::Up, 0 },
        { Key::Up, 0 },   // no wrap
        { Key::Down, 1 },
    };
    for (const auto& step : steps) {
        key(step.key);
        EXPECT_EQ(popup->hovered(), step.hovered);
    }
    key(Key::Enter); // closes every popup, then runs the action
    EXPECT_EQ(ran, std::vector<std::string> { "Two" });
    EXPECT_TRUE(window.openPopups().empty());
    EXPECT_TRUE(log.empty()); // the keys went to the popup only
}

TEST_F(MenuPopupTest, AMenuOfDisabledItemsCannotBeNavigated)
{
    Menu off;
    off.addAction("x", nullptr)->setEnabled(false);
    off.addAction("y", nullptr)->setEnabled(false);
    auto popup = std::make_unique<MenuPopup>(owner, &off, nullptr);
    MenuPopup* plain = popup.get();
    // No popupAt here, so the point used below counts on the popup lying at the window's origin.
    window.addPopup(std::move(popup));
    key(Key::Down);
    key(Key::Up);
    EXPECT_EQ(plain->hovered(), std::nullopt);
    // y is 42, inside the second row, which spans 32 to 60. Hovering by mouse accepts a disabled
    // row that the arrow keys skip.
    move({ 20, 4 + 28 + 10 }); // the mouse still hovers
    EXPECT_EQ(plain->hovered(), std::size_t(1));
}

TEST_F(MenuPopupTest, SubmenusFollowTheHoverAtOnce)
{
    MenuPopup* popup = open({ 100, 50 });
    // No time is advanced between the move and the check, so the submenu must open within the move
    // itself.
    move(rowPoint(popup, 4));
    MenuPopup* child = popup->submenu();
    ASSERT_NE(child, nullptr);
    // The child touches its parent's right edge and starts level with the top of its row, at 50 +
    // 97 = 147.
    EXPECT_EQ(child->geometry().topLeft(), (Point { popup->geometry().right, 50 + int(popup->itemTop(4)) }));
    EXPECT_EQ(window.openPopups().size(), 2u);

    // Row 5 is the disabled "Off"; hovering it still closes the submenu of row 4.
    move(rowPoint(popup, 5)); // the next row closes it
    EXPECT_EQ(popup->submenu(), nullptr);
    EXPECT_EQ(window.openPopups().size(), 1u);
    move(rowPoint(popup, 4)); // moving back opens a new one
    ASSERT_NE(popup->submenu(), nullptr);

    // A pick in the submenu has to close its parent as well, not just the popup that was clicked.
    click(rowPoint(popup->submenu(), 0));
    EXPECT_EQ(ran, std::vector<std::string> { "Deep" });
    EXPECT_TRUE(window.openPopups().empty());
}

TEST_F(MenuPopupTest, KeysCloseOnlyTheSubmenuAndReopenIt)
{
    MenuPopup* popup = open({ 100, 50 });
    // From nothing hovered, four presses visit rows 0, 1, 3 and 4, because the separator at 2 is
    // skipped.
    for (int i = 0; i < 4; ++i)
        key(Key::Down); // One, Two, Three, More
    ASSERT_EQ(popup->hovered(), std::size_t(4));
    key(Key::Right);
    ASSERT_NE(popup->submenu(), nullptr);
    key(Key::Left); // a submenu has no navigation: Left closes it alone
    EXPECT_EQ(popup->submenu(), nullptr);
    EXPECT_EQ(window.openPopups().size(), 1u);
    // The parent must keep its hovered row, or the next Right would have no submenu to open.
    EXPECT_EQ(popup->hovered(), std::size_t(4));
    key(Key::Right); // opens again
    ASSERT_NE(popup->submenu(), nullptr);
    // Two popups are open here, and the list is checked only after both keys.
    key(Key::Escape);
    key(Key::Escape);
    EXPECT_TRUE(window.openPopups().empty());
}

TEST_F(MenuPopupTest, ClosingNotifiesItsOpenerOnce)
{
    MenuPopup* popup = open({ 100, 50 });
    int closed = 0;
    popup->onClosed = [&] { ++closed; };
    popup->close();
    // `popup` is used again after it was closed, so closing must not destroy it at once. Neither
    // the second close nor closeAllPopups may call onClosed again.
    popup->close();
    window.closeAllPopups();
    EXPECT_EQ(closed, 1);
}

TEST_F(MenuPopupTest, AContextMenuOpensAtThePointerAndPicksClose)
{
    auto context = std::make_unique<Menu>();
    context->addAction("Rename", [this] { ran.push_back("Rename"); });
    owner->setContextMenu(std::move(context));
    int aboutToShow = 0;
    owner->contextMenuAboutToShow.connect([&] { ++aboutToShow; });
    click({ 100, 80 }, MouseButton::Right);
    ASSERT_EQ(window.openPopups().size(), 1u);
    EXPECT_EQ(aboutToShow, 1);
    EXPECT_EQ(window.openPopups()[0]->geometry().topLeft(), (Point { 100, 80 }));
    // This lies 10 px right of and below the menu's corner, inside the first row, which spans 4 to
    // 32.
    click({ 110, 90 });
    EXPECT_EQ(ran, std::vector<std::string> { "Rename" });

    // Near the window's corner it opens upward and leftward from the pointer.
    click({ 700, 580 }, MouseButton::Right);
    ASSERT_EQ(window.openPopups().size(), 1u);
    const Rect area = window.openPopups()[0]->geometry();
    EXPECT_EQ((Point { area.right, area.bottom }), (Point { 700, 580 }));
    // With one row the menu is 4 + 28 + 4 = 36 high and spans y 544 to 580. Its row covers 548 to
    // 576, so 570 hits it.
    click({ 690, 570 });
    EXPECT_EQ(ran, (std::vector<std::string> { "Rename", "Rename" }));
}

// An 800 x 600 window on an 800 x 600 screen under a desktop's panel 28 px
// high, then moved 300 px off the screen's right edge: every popup lies on
// the part of the window the screen shows, opening upward or leftward where
// it must. A context menu opened near the screen's bottom ran off it, and its
// last rows could not be reached.
TEST_F(MenuPopupTest, EveryPopupStaysOnTheScreen)
{
    app.offscreen().setDisplays({ Rect::fromXYWH(0, 0, 800, 600) });
    app.offscreen().setPrimaryPanelHeight(28);
    // Both boxes end at y 580 and leave 20 px below them, too little for a list of six items.
    // Their lists therefore have to end at the boxes' top edge, 540.
    auto* select = owner->addChild(std::make_unique<Select>(Rect { 20, 540, 220, 580 }));
    auto* combo = owner->addChild(std::make_unique<ComboBox>(Rect { 560, 540, 760, 580 }));
    for (int i = 0; i < 6; ++i) {
        select->addItem("item " + std::to_string(i));
        combo->addItem("item " + std::to_string(i));
    }
    owner->setTooltip("Owner help");
    // Gives the popup added last, or null if none opened, which the loop then reports as a failure
    // of that case.
    const auto opened = [&] { return window.openPopups().empty() ? nullptr : window.openPopups().back(); };

    struct Case {
        const char* name;
        Rect window;
        // The visible part is the screen area shifted by the window's position. With the window at
        // (300, 28), screen x 300 to 800 becomes 0 to 500 and y 28 to 600 becomes 0 to 572.
        Rect onScreen; // window coordinates
        std::function<Popup*()> open;
    };
    const Case cases[] = {
        { "a menu at the pointer near the bottom opens upward", Rect { 0, 0, 800, 600 }, Rect { 0, 28, 800, 600 },
            [&] { return open({ 100, 590 }); } },
        { "a menu at the right edge opens leftward", Rect { 0, 0, 800, 600 }, Rect { 0, 28, 800, 600 },
            [&] { return open({ 790, 100 }); } },
        { "a menu near the panel stays below it", Rect { 0, 0, 800, 600 }, Rect { 0, 28, 800, 600 },
            [&] { return open({ 100, 10 }); } },
        { "a submenu at the right edge opens left of its menu", Rect { 0, 0, 800, 600 }, Rect { 0, 28, 800, 600 },
            [&] {
                // The menu flips both ways, so its right edge is at 790 and the submenu has no
                // room on that side.
                MenuPopup* popup = open({ 790, 590 });
                move(rowPoint(popup, 4));
                // The -1 makes the check fail if no submenu opened, instead of reading through a
                // null pointer.
                EXPECT_EQ(popup->submenu() ? popup->submenu()->geometry().right : -1, popup->geometry().left);
                return popup->submenu();
            } },
        { "a select's list near the bottom opens above", Rect { 0, 0, 800, 600 }, Rect { 0, 28, 800, 600 },
            [&] {
                select->toggleDropdown();
                EXPECT_EQ(select->dropdown()->geometry().bottom, 540);
                return opened();
            } },
        { "a combo box's list near the bottom opens above", Rect { 0, 0, 800, 600 }, Rect { 0, 28, 800, 600 },
            [&] {
                combo->showAllItems();
                EXPECT_EQ(combo->dropdown()->geometry().bottom, 540);
                return opened();
            } },
        { "a tooltip at the corner", Rect { 0, 0, 800, 600 }, Rect { 0, 28, 800, 600 },
            [&] {
                // The pointer has to rest over the owner while time passes before its tooltip is
                // there to fetch.
                move({ 795, 595 });
                advance(500);
                return static_cast<Popup*>(window.tooltipController().tooltip());
            } },
        { "a window past the screen's right edge: a menu keeps to the part shown", Rect { 300, 28, 1100, 628 },
            Rect { 0, 0, 500, 572 }, [&] { return open({ 480, 100 }); } },
        { "there, a submenu opens to the left", Rect { 300, 28, 1100, 628 }, Rect { 0, 0, 500, 572 },
            [&] {
                MenuPopup* popup = open({ 300, 100 });
                move(rowPoint(popup, 4));
                return popup->submenu();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves its popup open and the pointer at its last spot. Both are reset
        // so that they cannot affect this one.
        window.closeAllPopups();
        move({ 400, 300 });
        window.setGeometry(c.window);
        // The new geometry is confirmed only once the pending events are handled. The assertion
        // below stops the test if the window is not where `onScreen` assumes it is.
        app.offscreen().processPending();
        ASSERT_EQ(window.geometry(), c.window);
        Popup* popup = c.open();
        ASSERT_NE(popup, nullptr);
        // The intersection equals the popup's own rectangle only if no part of it lies outside the
        // visible area.
        EXPECT_EQ(popup->geometry().intersected(c.onScreen), popup->geometry())
            << popup->geometry().left << "," << popup->geometry().top << " to " << popup->geometry().right << ","
            << popup->geometry().bottom;
    }
}

// A menu higher than the screen is cut to it, from the top of the part the
// screen shows, and scrolls: the wheel and the keys reach its last row, and
// a click there picks it.
TEST_F(MenuPopupTest, AMenuHigherThanTheScreenScrollsToItsLastRow)
{
    app.offscreen().setDisplays({ Rect::fromXYWH(0, 0, 800, 600) });
    app.offscreen().setPrimaryPanelHeight(28);
    // Thirty rows need 30 * 28 + 8 = 848 px, but the screen shows 572, so 276 px have to be
    // reached by scrolling.
    Menu tall;
    for (int i = 0; i < 30; ++i)
        tall.addAction("row " + std::to_string(i), [this, i] { ran.push_back("row " + std::to_string(i)); });
    auto made = std::make_unique<MenuPopup>(owner, &tall, nullptr);
    MenuPopup* popup = made.get();
    popup->popupAt({ 100, 300 });
    window.addPopup(std::move(made));
    EXPECT_EQ(popup->geometry().top, 28);
    EXPECT_EQ(popup->geometry().bottom, 600);
    EXPECT_EQ(popup->scrollOffset(), 0);

    for (int notches = 0; notches < 40; ++notches)
        native().scroll({ 150, 300 }, 0, 1); // towards the user: down the menu
    EXPECT_GT(popup->scrollOffset(), 0);
    // Unscrolled, row 29 starts at 4 + 29 * 28 = 816. Scrolled by 276 it starts at 540, and 540 +
    // 28 + 4 is exactly the height of 572.
    EXPECT_LE(popup->itemTop(29) + 28 + 4, float(popup->height())) << "the last row shows whole";
    click(rowPoint(popup, 29));
    EXPECT_EQ(ran, std::vector<std::string> { "row 29" });

    // The pick closed the first popup, so the keys are tried on a new one with nothing hovered.
    // The first Down reaches row 0 and the thirtieth row 29.
    auto again = std::make_unique<MenuPopup>(owner, &tall, nullptr);
    popup = again.get();
    popup->popupAt({ 100, 300 });
    window.addPopup(std::move(again));
    for (int i = 0; i < 30; ++i)
        key(Key::Down);
    EXPECT_EQ(popup->hovered(), std::size_t(29));
    // Both edges are checked, because scrolling too far would push the row out at the top. Unlike
    // after the wheel, the padding below the row need not show.
    EXPECT_GE(popup->itemTop(29), 0.0f);
    EXPECT_LE(popup->itemTop(29) + 28, float(popup->height())) << "the keys scroll the hovered row into view";
    key(Key::Enter);
    EXPECT_EQ(ran, (std::vector<std::string> { "row 29", "row 29" }));

    // For review: the menu scrolled halfway, in the light and the dark theme.
    const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
    std::filesystem::create_directories(folder);
    for (const bool dark : { false, true }) {
        // The theme is set before the popup is made, so the whole life of the popup falls under
        // one theme.
        app.setTheme(dark ? darkTheme() : lightTheme());
        auto shown = std::make_unique<MenuPopup>(owner, &tall, nullptr);
        shown->popupAt({ 100, 300 });
        window.addPopup(std::move(shown));
        for (int notches = 0; notches < 8; ++notches)
            native().scroll({ 150, 300 }, 0, 1);
        const std::filesystem::path file = folder / (std::string("menu-higher-than-the-screen-") + (dark ? "dark" : "light") + ".png");
        // Only the writing of the picture is checked; its content is left to a person to judge.
        EXPECT_TRUE(frame().writePng(file.string()));
        std::cout << "picture: " << file.string() << '\n';
        // Without this the light menu would still be open when the dark picture is taken.
        window.closeAllPopups();
    }
}
