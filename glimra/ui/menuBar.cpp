/*
 * Keeps the ordered list of menus a menu bar owns and emits changed once a change is complete. The
 * pointer addMenu returns is good only until that menu is removed or the bar is cleared or
 * destroyed.
 */
#include "glimra/ui/menuBar.h"

#include <algorithm>

namespace glimra::ui {

MenuBar::MenuBar() = default;

MenuBar::~MenuBar()
{
    // In order, first to last.
    for (auto& menu : m_menus)
        menu.reset();
}

Menu* MenuBar::menuAt(std::size_t index) const { return index < m_menus.size() ? m_menus[index].get() : nullptr; }

Menu* MenuBar::addMenu(std::unique_ptr<Menu> menu)
{
    Menu* plain = menu.get();
    if (!plain)
        return nullptr;
    m_menus.push_back(std::move(menu));
    changed.emit();
    return plain;
}

void MenuBar::removeMenu(Menu* menu)
{
    auto it = std::find_if(m_menus.begin(), m_menus.end(), [menu](const auto& own) { return own.get() == menu; });
    if (it == m_menus.end())
        return;
    // Out of the list first, then destroyed, then announced: listeners see the remaining menus
    // only.
    auto doomed = std::move(*it);
    m_menus.erase(it);
    doomed.reset();
    changed.emit();
}

void MenuBar::clear()
{
    if (m_menus.empty())
        return;
    auto doomed = std::move(m_menus);
    m_menus.clear();
    doomed.clear();
    changed.emit();
}

} // namespace glimra::ui
