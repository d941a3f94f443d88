/*
 * Drives a window's menu bar with simulated clicks, moves and keys, then checks which menu is
 * open, which popups the window holds and which action ran. The fixture builds a bar of three
 * menus and hands it to the window; its actions just append a word to `ran`, so that vector
 * records what fired and in what order. Open state is read from the bar widget and from the
 * window's popup list, which have to agree. Shortcuts are sent both with and without a popup open,
 * because an open popup changes who receives the key.
 */
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/flexLayout.h"
#include "glimra/ui/menuBar.h"
#include "glimra/ui/menuBarWidget.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/menuStyle.h"
#include "glimra/ui/textField.h"

#include <string>
#include <vector>

using namespace glimra::ui;

namespace {

// A window with the menus File (New Ctrl+N, Open), Edit (Copy Ctrl+C, a second New Ctrl+N) and Help.
class MenuBarTest : public vantor::test::WidgetFixture {
protected:
    MenuBarTest()
    {
        auto bar = std::make_unique<MenuBar>();
        Menu* file = bar->addMenu(std::make_unique<Menu>("File"));
        // File's New and Edit's New share Ctrl+N, so the word pushed to `ran` tells which of the
        // two was picked.
        fileNew = file->addAction("New", [this] { ran.push_back("File New"); }, ctrlN);
        file->addAction("Open", [this] { ran.push_back("Open"); });
        Menu* edit = bar->addMenu(std::make_unique<Menu>("Edit"));
        edit->addAction("Copy", [this] { ran.push_back("Copy"); }, { Key::Character, KeyModifier::Control, "c" });
        editNew = edit->addAction("New", [this] { ran.push_back("Edit New"); }, ctrlN);
        bar->addMenu(std::make_unique<Menu>("Help"))->addAction("About", [this] { ran.push_back("About"); });
        // The window takes the bar here, so its widget can be fetched only afterwards. `fileNew`
        // and `editNew` do not own their items and dangle once the item is removed from its menu.
        window.setMenuBar(std::move(bar));
        widget = window.menuBarWidget();
    }
    Point titlePoint(std::size_t index) const
    {
        // Aims at the middle of the title: one at x 40 with width 50 gives x 65. The y of 14 is
        // half the bar's height of 28. The index is not checked, so it must be below the number of
        // titles.
        const auto& cell = widget->titles()[index];
        return { int(cell.x + cell.width / 2), 14 };
    }

    const Shortcut ctrlN { Key::Character, KeyModifier::Control, "n" };
    MenuBarWidget* widget = nullptr;
    MenuItem* fileNew = nullptr;
    MenuItem* editNew = nullptr;
    std::vector<std::string> ran;
};

} // namespace

TEST_F(MenuBarTest, TitlesTouchAcrossTheTopOfTheWindow)
{
    ASSERT_EQ(widget->titles().size(), 3u);
    EXPECT_EQ(widget->geometry(), (Rect { 0, 0, 800, 28 }));
    // `x` sums the widths so far, so a title passes only if it starts exactly where the one before
    // it ended.
    float x = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(widget->titles()[i].x, x);
        EXPECT_FLOAT_EQ(widget->titles()[i].width, widget->style()->measureBarItem(window.menuBar()->menuAt(i)->title()));
        x += widget->titles()[i].width;
    }
}

TEST_F(MenuBarTest, AWindowLayoutPlacesItsChildrenUnderTheBarAndLeavesTheBarAlone)
{
    // The window's layout is installed before the bar and the bar replaced later, as a main window does.
    glimra::ui::Window laidOut { Rect { 0, 0, 600, 400 }, "laid out" };
    auto layout = std::make_unique<glimra::ui::FlexLayout>();
    layout->setDirection(glimra::ui::FlexDirection::Column);
    auto* content = layout->addWidget(std::make_unique<glimra::ui::Widget>(), { 1, 1, std::nullopt });
    laidOut.setLayout(std::move(layout));
    // The second pass replaces the first bar. The content must still start at 28 and not at 56, so
    // the room for the bar may not be taken twice. Rect holds edges, which makes the content 372
    // high.
    for (int build = 0; build < 2; ++build) {
        auto bar = std::make_unique<MenuBar>();
        bar->addMenu(std::make_unique<Menu>("File"))->addAction("Quit", [] { });
        laidOut.setMenuBar(std::move(bar));
        EXPECT_EQ(laidOut.menuBarWidget()->geometry(), (Rect { 0, 0, 600, 28 }));
        EXPECT_EQ(content->geometry(), (Rect { 0, 28, 600, 400 }));
    }
}

TEST_F(MenuBarTest, APressOpensTheMenuUnderItsTitleAndSlidingSwitches)
{
    click(titlePoint(0));
    ASSERT_EQ(widget->openIndex(), std::size_t(0));
    // Asserted, not just expected, because the next line indexes the list.
    ASSERT_EQ(window.openPopups().size(), 1u);
    EXPECT_EQ(window.openPopups()[0]->geometry().topLeft(), (Point { 0, 28 }));

    move(titlePoint(1)); // with a menu open, moving along the bar switches menus
    EXPECT_EQ(widget->openIndex(), std::size_t(1));
    // Switching replaces the popup of the first menu; the count stays 1 instead of growing to 2.
    EXPECT_EQ(window.openPopups().size(), 1u);
    EXPECT_EQ(window.openPopups()[0]->geometry().left, int(widget->titles()[1].x));

    key(Key::Right);
    EXPECT_EQ(widget->openIndex(), std::size_t(2));
    key(Key::Right); // past the last menu: the first
    EXPECT_EQ(widget->openIndex(), std::size_t(0));
    key(Key::Left);
    EXPECT_EQ(widget->openIndex(), std::size_t(2));

    // The pointer still rests on the second title, yet closing by key has to leave no title
    // hovered.
    key(Key::Escape);
    EXPECT_EQ(widget->openIndex(), std::nullopt);
    EXPECT_EQ(widget->hovered(), std::nullopt);
    EXPECT_TRUE(window.openPopups().empty());

    click(titlePoint(0));
    click(titlePoint(0)); // the window takes the press outside the popup: closes, opens nothing
    EXPECT_EQ(widget->openIndex(), std::nullopt);
}

TEST_F(MenuBarTest, AltMnemonicsOpenMenusByTheirFirstLetter)
{
    struct Case {
        const char* name;
        KeyModifier modifiers;
        const char* text;
        // Index of the menu that should be open after the key, or nullopt when none should be.
        std::optional<std::size_t> opens;
    };
    const auto Alt = KeyModifier::Alt;
    const Case cases[] = {
        { "alt", Alt, "e", 1 },
        { "either case", Alt, "H", 2 },
        { "shift may be held", Alt | KeyModifier::Shift, "F", 0 },
        { "control too is no mnemonic", Alt | KeyModifier::Control, "f", std::nullopt },
        { "meta too is no mnemonic", Alt | KeyModifier::Meta, "f", std::nullopt },
        { "no such title", Alt, "z", std::nullopt },
        { "longer text", Alt, "fe", std::nullopt },
        { "no alt", KeyModifier::None, "f", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        key(Key::Character, c.modifiers, c.text);
        EXPECT_EQ(widget->openIndex(), c.opens);
        // The next case must start with no menu open, since a popup left over would receive its
        // key in place of the bar.
        window.closeAllPopups();
    }
}

TEST_F(MenuBarTest, AltMnemonicsWorkWhileATextFieldHasTheFocus)
{
    auto* field = add(std::make_unique<TextField>(Rect { 20, 100, 220, 130 }, "abc"));
    click({ 40, 115 });
    ASSERT_TRUE(field->hasFocus());
    key(Key::Character, KeyModifier::Alt, "e");
    EXPECT_EQ(widget->openIndex(), std::size_t(1));
    EXPECT_EQ(field->text(), "abc"); // the chord typed nothing
    // The open menu would otherwise take the two keys meant for the field.
    window.closeAllPopups();
    // The click left the caret at a place that depends on glyph widths. End puts it behind "abc",
    // so the z lands last.
    key(Key::End);
    key(Key::Character, KeyModifier::Alt, "z"); // no menu starts with it: the field keeps its Alt typing
    EXPECT_EQ(field->text(), "abcz");
}

TEST_F(MenuBarTest, TheFirstEnabledShortcutRunsFromAnywhere)
{
    key(Key::Character, KeyModifier::Control, "n");
    EXPECT_EQ(ran, std::vector<std::string> { "File New" });
    // With the first match disabled the search goes on to the next item with the same chord. The
    // upper-case "N" must match as well.
    fileNew->setEnabled(false);
    key(Key::Character, KeyModifier::Control, "N");
    EXPECT_EQ(ran.back(), "Edit New");
    editNew->setEnabled(false);
    key(Key::Character, KeyModifier::Control, "n");
    // Both items are disabled now, so the count stays at the two earlier runs.
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(MenuBarTest, AShortcutWhileAPopupIsOpenGoesToThePopupOnly)
{
    // Opens Help, which has no Ctrl+C of its own. Edit's Copy has one and would show up in `ran`
    // if the key got past the popup.
    click(titlePoint(2));
    key(Key::Character, KeyModifier::Control, "c");
    EXPECT_TRUE(ran.empty());
}

TEST_F(MenuBarTest, TheShortcutTableFollowsItemsAddedAndRemoved)
{
    Menu* file = window.menuBar()->menuAt(0);
    // `fileNew` must not be used after this call. Ctrl+N now falls to Edit's New, the one item
    // left with that chord.
    file->removeItem(fileNew); // the table must never run a destroyed item
    key(Key::Character, KeyModifier::Control, "n");
    EXPECT_EQ(ran, std::vector<std::string> { "Edit New" });

    // Added after the window took the bar, so the table has to pick up later changes too.
    file->addAction("Save", [this] { ran.push_back("Save"); }, { Key::Character, KeyModifier::Control, "s" });
    key(Key::Character, KeyModifier::Control, "s");
    EXPECT_EQ(ran.back(), "Save");

    // Drops Copy and Edit's New together. Neither chord has an item now, so `ran` keeps its two
    // entries, "Edit New" and "Save".
    window.menuBar()->menuAt(1)->clear();
    key(Key::Character, KeyModifier::Control, "n");
    key(Key::Character, KeyModifier::Control, "c");
    EXPECT_EQ(ran.size(), 2u);
}
