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

    /**
     * Opens at a window point (placeAtPoint): its top-left there where it
     * fits the window's popup area, else upward or leftward from the point,
     * else moved in. A menu higher than the area is cut to it and scrolls
     * (the wheel, and the keys as they move along its rows).
     */
    void popupAt(Point point);
    /** Closes the child first, then calls onClosed (once, however often close is called), then leaves the layer. */
    void close() override;
    void closeSubmenu();
    void openSubmenu(std::size_t index);

    /** The row at `y` of the popup (a scrolled menu's rows move up); none over the padding or a separator's gap. */
    std::optional<std::size_t> itemIndexAt(float y) const;
    /** Where a row's top lies in the popup, as scrolled. */
    float itemTop(std::size_t index) const;
    /** How far a menu cut to its window's popup area is scrolled down; 0 when it shows whole. */
    int scrollOffset() const { return m_scroll; }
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
    void mouseWheelEvent(MouseWheelEvent& event) override;
    void keyPressEvent(KeyPressEvent& event) override;

private:
    /** Takes `place` (window coordinates), cut to the popup area where higher than it. */
    void placeAt(const Rect& place);
    /** The top of a row in the menu's full height. */
    float rowTop(std::size_t index) const;
    void scrollTo(int offset);
    void scrollToRow(std::size_t index);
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
    int m_fullHeight = 0;                // every row's; the popup is lower where its window is
    int m_scroll = 0;
};

} // namespace glimra::ui
