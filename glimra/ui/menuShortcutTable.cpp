/*
 * Flattens a menu bar, submenus included, into a list of plain item pointers and triggers the
 * first that matches a key press. Change signals from the bar and its menus only set m_stale;
 * items() rebuilds when it sees the flag, so readers must go through it and not use m_items
 * directly.
 */
#include "glimra/ui/menuShortcutTable.h"

#include "glimra/ui/menuBar.h"

namespace glimra::ui {

MenuShortcutTable::MenuShortcutTable() = default;

MenuShortcutTable::~MenuShortcutTable() = default;

void MenuShortcutTable::rebuildShortcutItems(const MenuBar* bar)
{
    m_bar = bar;
    m_items.clear();
    // The old connections go before new ones are made, so rebuilds do not pile them up.
    m_watches.clear();
    m_stale = false;
    if (!bar)
        return;
    // Connecting does not change the model; the table only listens.
    m_watches.push_back(const_cast<MenuBar*>(bar)->changed.connect([this] { m_stale = true; }));
    for (const auto& menu : bar->menus()) {
        watch(*menu);
        collectMenuShortcuts(*menu);
    }
}

void MenuShortcutTable::watch(const Menu& menu)
{
    m_watches.push_back(const_cast<Menu&>(menu).changed.connect([this] { m_stale = true; }));
}

void MenuShortcutTable::collectMenuShortcuts(const Menu& menu)
{
    for (const auto& item : menu.items()) {
        if (item->kind() == MenuItem::Kind::Action && item->shortcut().isSet()) {
            m_items.push_back(item.get());
        } else if (item->kind() == MenuItem::Kind::Submenu && item->submenu()) {
            watch(*item->submenu());
            collectMenuShortcuts(*item->submenu());
        }
    }
}

const std::vector<MenuItem*>& MenuShortcutTable::items()
{
    // The stored bar must still be alive here; a replaced bar needs its own rebuildShortcutItems
    // call first.
    if (m_stale)
        rebuildShortcutItems(m_bar);
    return m_items;
}

bool MenuShortcutTable::triggerMatchingShortcut(Key key, KeyModifier modifiers, const std::string& text)
{
    for (MenuItem* item : items()) {
        if (item->isEnabled() && item->shortcut().matches(key, modifiers, text)) {
            item->trigger();
            // Leaves the loop at once, since the action may have freed the list being walked.
            return true;
        }
    }
    return false;
}

} // namespace glimra::ui
