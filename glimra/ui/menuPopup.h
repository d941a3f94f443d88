#pragma once

#include "glimra/ui/popup.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace glimra::ui {

class Menu;
class MenuStyle;

/**
 * Shows one Menu as a floating list in a window's popup layer. Items are
 * picked by any mouse button or by Enter; picking an action closes every
 * popup of the window first and then triggers the item. Submenu items open a
 * child popup beside the row (on hover, Right or Enter).
 *
 * A typical opener (the menu bar, a context menu):
 *
 *     auto popup = std::make_unique<MenuPopup>(owner, menu, nullptr);
 *     popup->popupAt(windowPoint);
 *     window->addPopup(std::move(popup));
 *
 * The menu is not owned and must outlive the popup. The popup measures
 * itself once, at construction.
 */
class MenuPopup : public Popup {
public:
    /** A null style takes the theme's menu style. */
    MenuPopup(Widget* owner, Menu* menu, std::shared_ptr<MenuStyle> style);
    ~MenuPopup() override;

    /** Builds a popup for a widget's context menu at a window point; the presenter the widgets use. */
    static void presentContextMenu(Widget& owner, Menu& menu, Point windowPoint);

    /** Moves the top-left corner to a window point; nothing clamps it to the window. */
    void popupAt(Point point);
    /** Closes the child first, then calls onClosed (once, however often close is called), then leaves the layer. */
    void close() override;
    void closeSubmenu();
    void openSubmenu(std::size_t index);

    std::optional<std::size_t> itemIndexAt(float y) const;
    float itemTop(std::size_t index) const;
    std::optional<std::size_t> hovered() const { return m_hovered; }
    MenuPopup* submenu() const { return m_submenu; }
    std::optional<std::size_t> submenuIndex() const { return m_submenuIndex; }
    Menu* menu() const { return m_menu; }
    const std::shared_ptr<MenuStyle>& style() const { return m_style; }

    /** Set by the opener; called once when the popup closes. */
    std::function<void()> onClosed;
    /** Set by the menu bar: Left gives −1, Right +1. */
    std::function<void(int)> onNavigate;

    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;
    void keyPressEvent(KeyPressEvent& event) override;

private:
    void hoverPrevious();
    void hoverNext();
    bool isPickable(std::size_t index) const;
    /** Closes the window's popups, then triggers the action (which may destroy the menu). */
    void pickAction(std::size_t index);
    void measure();

    Menu* m_menu;
    std::shared_ptr<MenuStyle> m_style;
    std::optional<std::size_t> m_hovered;
    MenuPopup* m_submenu = nullptr;
    std::optional<std::size_t> m_submenuIndex;
    MenuPopup* m_parentPopup = nullptr; // told when this child closes by itself
};

} // namespace glimra::ui
