#pragma once

#include "glimra/common/connection.h"
#include "glimra/ui/keys.h"

#include <string>
#include <vector>

namespace glimra::ui {

class Menu;
class MenuBar;
class MenuItem;

/**
 * The window's list of menu-bar actions with shortcuts, depth first in the
 * order a reader meets them, matched against key presses the focus widget
 * left alone. It follows the bar: a menu or item added or removed anywhere in
 * it (a stale pointer must never be triggered) marks the list for a rebuild
 * at the next key press. Changed shortcuts and enabled states are read at
 * each press.
 */
class MenuShortcutTable {
public:
    MenuShortcutTable();
    ~MenuShortcutTable();
    MenuShortcutTable(const MenuShortcutTable&) = delete;
    MenuShortcutTable& operator=(const MenuShortcutTable&) = delete;

    /** Lists the bar's shortcut items (none for null) and follows the bar's changes from now on. */
    void rebuildShortcutItems(const MenuBar* bar);
    /**
     * Triggers the first enabled item whose shortcut matches; false when none
     * does. The item's action may replace the bar and destroy this table.
     */
    bool triggerMatchingShortcut(Key key, KeyModifier modifiers, const std::string& text);

    const std::vector<MenuItem*>& items();

private:
    void collectMenuShortcuts(const Menu& menu);
    void watch(const Menu& menu);

    const MenuBar* m_bar = nullptr;
    std::vector<MenuItem*> m_items;
    std::vector<ScopedConnection> m_watches;
    bool m_stale = false;
};

} // namespace glimra::ui
