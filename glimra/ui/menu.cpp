/*
 * Keeps the ordered list of items a menu owns. The add functions build an item with a factory and
 * pass it to appendItem, which returns a plain pointer that is good only until the item is removed
 * or the menu is cleared or destroyed.
 */
#include "glimra/ui/menu.h"

#include <algorithm>

namespace glimra::ui {

Menu::Menu(const std::string& title)
    : m_title(title)
{
}

Menu::~Menu() = default;

MenuItem* Menu::itemAt(std::size_t index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }

MenuItem* Menu::addAction(const std::string& text, std::function<void()> callback, Shortcut shortcut)
{
    return appendItem(makeActionItem(text, std::move(callback), std::move(shortcut)));
}

MenuItem* Menu::addSeparator() { return appendItem(makeSeparatorItem()); }

MenuItem* Menu::addSubmenu(const std::string& text, std::unique_ptr<Menu> submenu)
{
    return appendItem(makeSubmenuItem(text, std::move(submenu)));
}

MenuItem* Menu::appendItem(std::unique_ptr<MenuItem> item)
{
    MenuItem* plain = item.get();
    if (!plain)
        return nullptr;
    m_items.push_back(std::move(item));
    changed.emit();
    return plain;
}

void Menu::removeItem(MenuItem* item)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [item](const auto& own) { return own.get() == item; });
    if (it == m_items.end())
        return;
    // The item leaves the list before it is destroyed, so the list never holds a dying entry, and
    // listeners of changed run when it is already gone.
    auto doomed = std::move(*it);
    m_items.erase(it);
    doomed.reset();
    changed.emit();
}

void Menu::clear()
{
    if (m_items.empty())
        return;
    // As in removeItem, the list is empty before the first item is destroyed.
    auto doomed = std::move(m_items);
    m_items.clear();
    doomed.clear();
    changed.emit();
}

} // namespace glimra::ui
