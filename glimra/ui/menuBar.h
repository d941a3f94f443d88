#pragma once

#include "glimra/common/signal.h"
#include "glimra/ui/menu.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace glimra::ui {

/**
 * The model of a window's menu bar: its menus, left to right. The window owns
 * it once Window::setMenuBar has it. `changed` fires after a menu is added,
 * and after a removal or clear that removed something.
 */
class MenuBar {
public:
    MenuBar();
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    const std::vector<std::unique_ptr<Menu>>& menus() const { return m_menus; }
    std::size_t menuCount() const { return m_menus.size(); }
    /** Null when out of range. */
    Menu* menuAt(std::size_t index) const;

    Menu* addMenu(std::unique_ptr<Menu> menu);
    void removeMenu(Menu* menu);
    void clear();

    Signal<> changed;

private:
    std::vector<std::unique_ptr<Menu>> m_menus;
};

} // namespace glimra::ui
