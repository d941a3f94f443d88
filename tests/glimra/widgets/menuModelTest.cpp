/*
 * Checks the menu model without a window: how a chord matches and prints, when menus, items and
 * bars signal a change, and which items run when triggered. Signals are counted by lambdas that
 * hold local counters by reference, so an expected count is the running total up to that line, not
 * the number for one step. Inserting a call that signals therefore shifts the counts expected
 * after it.
 */
#include "glimra/ui/menu.h"
#include "glimra/ui/menuBar.h"
#include "glimra/ui/shortcut.h"

#include <gtest/gtest.h>

using namespace glimra::ui;

TEST(Shortcut, MatchesOnTheFourModifiersAndFoldedText)
{
    const Shortcut ctrlN { Key::Character, KeyModifier::Control, "n" };
    const Shortcut del { Key::Delete };
    struct Case {
        const char* name;
        // The "unset" row binds this reference to a temporary. Brace initialization of an
        // aggregate extends the temporary's life to that of `cases`, so the loop can still read
        // it.
        const Shortcut& shortcut;
        Key key;
        KeyModifier modifiers;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        { "upper-case text", ctrlN, Key::Character, KeyModifier::Control, "N", true },
        { "caps lock is no modifier", ctrlN, Key::Character, KeyModifier::Control | KeyModifier::CapsLock, "n", true },
        { "extra shift", ctrlN, Key::Character, KeyModifier::Control | KeyModifier::Shift, "n", false },
        { "no modifier", ctrlN, Key::Character, KeyModifier::None, "n", false },
        { "a named key for a character chord", ctrlN, Key::Enter, KeyModifier::Control, "n", false },
        { "named key", del, Key::Delete, KeyModifier::None, "", true },
        { "named key with shift", del, Key::Delete, KeyModifier::Shift, "", false },
        { "num lock is no modifier", del, Key::Delete, KeyModifier::NumLock, "", true },
        { "unset", Shortcut {}, Key::None, KeyModifier::None, "", false },
    };
    // An unset shortcut may not match even an event with Key::None, no modifiers and no text,
    // although those look equal to its own values.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shortcut.matches(c.key, c.modifiers, c.text), c.matches);
    }
}

TEST(Shortcut, DisplaysModifiersInAFixedOrder)
{
    struct Case {
        Shortcut shortcut;
        const char* text;
    };
    // The order in which the flags are combined has no effect on the text: Shift | Control still
    // prints Ctrl first. A single letter is shown in upper case, while the longer "ab" stays as
    // given.
    const Case cases[] = {
        { { Key::Character, KeyModifier::Shift | KeyModifier::Control, "n" }, "Ctrl+Shift+N" },
        { { Key::F5, KeyModifier::Alt | KeyModifier::Control }, "Ctrl+Alt+F5" },
        { { Key::PageUp, KeyModifier::Meta }, "Meta+Page Up" },
        { { Key::Character, KeyModifier::Control, "ab" }, "Ctrl+ab" },
        { { Key::Escape }, "Esc" },
        { {}, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shortcut.toString(), c.text);
}

TEST(MenuModel, ChangesAreSignalledOnlyWhenSomethingChanged)
{
    Menu menu("File");
    int changes = 0;
    menu.changed.connect([&] { ++changes; });
    // Clearing an empty menu changes nothing and must stay silent.
    menu.clear();
    EXPECT_EQ(changes, 0);

    MenuItem* open = menu.addAction("Open", nullptr);
    menu.addSeparator();
    MenuItem* last = menu.addAction("Quit", nullptr);
    // Two actions and one separator: a separator counts as an item, for the signal and for the
    // index, so "Quit" sits at 2.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(menu.itemAt(2), last);
    EXPECT_EQ(menu.itemAt(3), nullptr);

    Menu other("Edit");
    MenuItem* foreign = other.addAction("Copy", nullptr);
    // The item belongs to another menu, so this call must neither remove nor signal anything.
    menu.removeItem(foreign);
    EXPECT_EQ(changes, 3);
    menu.removeItem(last);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(menu.itemAt(0), open);

    int itemChanges = 0;
    open->changed.connect([&] { ++itemChanges; });
    open->setEnabled(true);    // unchanged
    open->setText("Open");     // unchanged
    open->setShortcut({});     // always
    open->setChecked(true);
    // One signal comes from setShortcut, though the value was empty before too, and one from
    // setChecked.
    EXPECT_EQ(itemChanges, 2);

    menu.clear();
    // Two items are left, "Open" and the separator, but clearing them signals once: 4 becomes 5.
    EXPECT_EQ(changes, 5);
}

TEST(MenuModel, OnlyEnabledActionsTrigger)
{
    Menu menu;
    int runs = 0;
    int triggered = 0;
    MenuItem* action = menu.addAction("Run", [&] { ++runs; });
    MenuItem* bare = menu.addAction("Bare", nullptr);
    MenuItem* sub = menu.addSubmenu("More", std::make_unique<Menu>());
    // All three items share one counter, so an unwanted signal from the submenu item would show in
    // the total.
    for (MenuItem* item : { action, bare, sub })
        item->triggered.connect([&] { ++triggered; });
    action->trigger();
    bare->trigger(); // no callback: still signalled
    sub->trigger();
    menu.itemAt(0)->setEnabled(false);
    action->trigger();
    // `runs` is 1 from the first trigger of `action`. `triggered` is 2, from `action` and `bare`;
    // the submenu item and the disabled `action` add nothing.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(triggered, 2);
}

TEST(MenuModel, BarsSignalAddsAndRealRemovals)
{
    MenuBar bar;
    int changes = 0;
    bar.changed.connect([&] { ++changes; });
    Menu* file = bar.addMenu(std::make_unique<Menu>("File"));
    bar.addMenu(std::make_unique<Menu>("Edit"));
    Menu stray;
    // `stray` was never added, so the count stays at the two additions.
    bar.removeMenu(&stray);
    EXPECT_EQ(changes, 2);
    bar.removeMenu(file);
    EXPECT_EQ(bar.menuAt(0)->title(), "Edit");
    EXPECT_EQ(bar.menuAt(1), nullptr);
    bar.clear();
    bar.clear();
    // Two additions, one removal and the first clear make 4. The second clear finds the bar empty
    // and adds nothing.
    EXPECT_EQ(changes, 4);
}
