#pragma once

#include "glimra/common/signal.h"
#include "glimra/ui/menuItem.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimra::ui {

/**
 * A list of menu items: a menu of the menu bar, a widget's context menu or a
 * menu built on the fly for a popup. Owns its items and, through submenu
 * items, the whole submenu tree. `changed` fires after an item is appended or
 * removed and after a clear that removed something.
 */
class Menu {
public:
    explicit Menu(const std::string& title = {});
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    /** Shown in a menu bar; its first byte is the menu's Alt mnemonic. */
    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title) { m_title = title; }

    const std::vector<std::unique_ptr<MenuItem>>& items() const { return m_items; }
    std::size_t itemCount() const { return m_items.size(); }
    /** Null when `index` is not below the item count. */
    MenuItem* itemAt(std::size_t index) const;

    MenuItem* addAction(const std::string& text, std::function<void()> callback, Shortcut shortcut = {});
    MenuItem* addSeparator();
    MenuItem* addSubmenu(const std::string& text, std::unique_ptr<Menu> submenu);
    MenuItem* appendItem(std::unique_ptr<MenuItem> item);
    /** Destroys the item; nothing (and no signal) when it is not in this menu. */
    void removeItem(MenuItem* item);
    void clear();

    Signal<> changed;

private:
    std::string m_title;
    std::vector<std::unique_ptr<MenuItem>> m_items;
};

} // namespace glimra::ui
