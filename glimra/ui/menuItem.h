#pragma once

#include "glimra/common/signal.h"
#include "glimra/ui/image.h"
#include "glimra/ui/shortcut.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace glimra::ui {

class Menu;

/**
 * One entry of a menu: an action, a separator or a submenu. Owned by its Menu;
 * popups, the menu bar and the window's shortcut table keep plain pointers.
 * The setters emit `changed` (text, enabled and checked only on a real change).
 */
class MenuItem {
public:
    enum class Kind : std::int32_t { Action = 0, Separator = 1, Submenu = 2 };

    /** Prefer the factories below. */
    MenuItem(Kind kind, std::string text);
    ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    Kind kind() const { return m_kind; }
    bool isSeparator() const { return m_kind == Kind::Separator; }
    const std::string& text() const { return m_text; }
    const Image& icon() const { return m_icon; }
    const Shortcut& shortcut() const { return m_shortcut; }
    bool isEnabled() const { return m_enabled; }
    bool isChecked() const { return m_checked; }
    /** The child menu of a submenu item; null for the other kinds. */
    Menu* submenu() const { return m_submenu.get(); }

    void setText(const std::string& text);
    void setIcon(Image icon);
    void setShortcut(Shortcut shortcut);
    void setEnabled(bool enabled);
    void setChecked(bool checked);
    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    void setSubmenu(std::unique_ptr<Menu> submenu);

    /**
     * Runs an enabled action: its callback (when set), then `triggered`.
     * The callback may destroy this item (rebuild its menu or the window's
     * menu bar); `triggered` is then not emitted.
     */
    void trigger();

    Signal<> triggered;
    Signal<> changed;

private:
    Kind m_kind;
    std::string m_text;
    Image m_icon;
    Shortcut m_shortcut;
    bool m_enabled;
    bool m_checked = false;
    std::function<void()> m_callback;
    std::unique_ptr<Menu> m_submenu;
    std::shared_ptr<int> m_lifetime; // expires with the item; trigger watches it across the callback
};

std::unique_ptr<MenuItem> makeActionItem(const std::string& text, std::function<void()> callback, Shortcut shortcut = {});
std::unique_ptr<MenuItem> makeSeparatorItem();
std::unique_ptr<MenuItem> makeSubmenuItem(const std::string& text, std::unique_ptr<Menu> submenu);

} // namespace glimra::ui
