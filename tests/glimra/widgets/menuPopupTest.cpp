#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/menu.h"
#include "glimra/ui/menuPopup.h"

#include <string>
#include <vector>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

namespace {

// Popups of a menu "One", "Two", separator, "Three", "More" ▸ { "Deep" }, "Off" (disabled).
// Theme metrics: rows 28 high, separators 9, 4 px of padding.
class MenuPopupTest : public vantor::test::WidgetFixture {
protected:
    MenuPopupTest()
    {
        owner = add(std::make_unique<RecordingWidget>("owner", log, Rect { 0, 0, 800, 600 }));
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
        plain->popupAt(at);
        window.addPopup(std::move(popup));
        return plain;
    }
    Point rowPoint(MenuPopup* popup, std::size_t index) const
    {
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
    EXPECT_TRUE(log.empty());
}

TEST_F(MenuPopupTest, ArrowsSkipSeparatorsAndDisabledItemsWithoutWrapping)
{
    MenuPopup* popup = open({ 100, 50 });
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
    window.addPopup(std::move(popup));
    key(Key::Down);
    key(Key::Up);
    EXPECT_EQ(plain->hovered(), std::nullopt);
    move({ 20, 4 + 28 + 10 }); // the mouse still hovers
    EXPECT_EQ(plain->hovered(), std::size_t(1));
}

TEST_F(MenuPopupTest, SubmenusFollowTheHoverAtOnce)
{
    MenuPopup* popup = open({ 100, 50 });
    move(rowPoint(popup, 4));
    MenuPopup* child = popup->submenu();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->geometry().topLeft(), (Point { popup->geometry().right, 50 + int(popup->itemTop(4)) }));
    EXPECT_EQ(window.openPopups().size(), 2u);

    move(rowPoint(popup, 5)); // the next row closes it
    EXPECT_EQ(popup->submenu(), nullptr);
    EXPECT_EQ(window.openPopups().size(), 1u);
    move(rowPoint(popup, 4)); // moving back opens a new one
    ASSERT_NE(popup->submenu(), nullptr);

    click(rowPoint(popup->submenu(), 0));
    EXPECT_EQ(ran, std::vector<std::string> { "Deep" });
    EXPECT_TRUE(window.openPopups().empty());
}

TEST_F(MenuPopupTest, KeysCloseOnlyTheSubmenuAndReopenIt)
{
    MenuPopup* popup = open({ 100, 50 });
    for (int i = 0; i < 4; ++i)
        key(Key::Down); // One, Two, Three, More
    ASSERT_EQ(popup->hovered(), std::size_t(4));
    key(Key::Right);
    ASSERT_NE(popup->submenu(), nullptr);
    key(Key::Left); // a submenu has no navigation: Left closes it alone
    EXPECT_EQ(popup->submenu(), nullptr);
    EXPECT_EQ(window.openPopups().size(), 1u);
    EXPECT_EQ(popup->hovered(), std::size_t(4));
    key(Key::Right); // opens again
    ASSERT_NE(popup->submenu(), nullptr);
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
    click({ 700, 580 }, MouseButton::Right);
    ASSERT_EQ(window.openPopups().size(), 1u);
    EXPECT_EQ(aboutToShow, 1);
    const Rect area = window.openPopups()[0]->geometry();
    EXPECT_EQ(area.topLeft(), (Point { 700, 580 }));
    EXPECT_GT(area.bottom, 600); // nothing clamps it to the window
    click({ 710, 590 });
    EXPECT_EQ(ran, std::vector<std::string> { "Rename" });
}
