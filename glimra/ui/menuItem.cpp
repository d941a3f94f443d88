/*
 * Holds the state of one menu entry, announces changes to it and runs its action. The factories
 * create the three kinds and fill in what each needs. The delicate part is trigger, whose callback
 * may delete the very item that is running it.
 */
#include "glimra/ui/menuItem.h"

#include "glimra/ui/menu.h"

namespace glimra::ui {

MenuItem::MenuItem(Kind kind, std::string text)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_enabled(kind != Kind::Separator)
    , m_lifetime(std::make_shared<int>(0))
{
}

// Defined here because destroying m_submenu needs the complete Menu type, which the header only
// declares.
MenuItem::~MenuItem() = default;

void MenuItem::setText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    changed.emit();
}

void MenuItem::setIcon(Image icon)
{
    m_icon = std::move(icon);
    changed.emit();
}

void MenuItem::setShortcut(Shortcut shortcut)
{
    m_shortcut = std::move(shortcut);
    changed.emit();
}

void MenuItem::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    changed.emit();
}

void MenuItem::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    changed.emit();
}

// Destroys a submenu held before, so pointers to it end here; no changed is emitted.
void MenuItem::setSubmenu(std::unique_ptr<Menu> submenu) { m_submenu = std::move(submenu); }

void MenuItem::trigger()
{
    // Separators and submenu items stop here even when enabled.
    if (!m_enabled || m_kind != Kind::Action)
        return;
    // This local outlives the item. m_lifetime is the only owner of the counter, so destroying the
    // item expires it.
    std::weak_ptr<int> alive = m_lifetime;
    if (m_callback) {
        // A copy: the callback may destroy this item, and with it m_callback, while it runs.
        auto callback = m_callback;
        callback();
        // After the item's destruction even reading triggered would touch freed memory, so this
        // check must come straight after the callback.
        if (alive.expired())
            return;
    }
    triggered.emit();
}

// The factories run the setters before anyone can connect, so nothing is emitted.
std::unique_ptr<MenuItem> makeActionItem(const std::string& text, std::function<void()> callback, Shortcut shortcut)
{
    auto item = std::make_unique<MenuItem>(MenuItem::Kind::Action, text);
    item->setCallback(std::move(callback));
    item->setShortcut(std::move(shortcut));
    return item;
}

std::unique_ptr<MenuItem> makeSeparatorItem() { return std::make_unique<MenuItem>(MenuItem::Kind::Separator, ""); }

std::unique_ptr<MenuItem> makeSubmenuItem(const std::string& text, std::unique_ptr<Menu> submenu)
{
    auto item = std::make_unique<MenuItem>(MenuItem::Kind::Submenu, text);
    item->setSubmenu(std::move(submenu));
    return item;
}

} // namespace glimra::ui
