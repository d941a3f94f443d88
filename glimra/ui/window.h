#pragma once

// Window: the root of a widget tree and the only widget with a native window
// behind it (Window::Impl, one per platform backend). It adds a popup layer
// above the tree, the keyboard focus with the Tab order, the drag-over tracker
// and the decision whether a close request closes it.
//
// Input arrives from the native window through callbacks and is routed:
// popups first, then the focus widget (keys) or the tree (mouse). A frame is
// the tree, then the open popups.
//
// Its widget geometry is the client area: left and top on the screen, the size
// of the client area. The tree's own coordinates start at the client area's
// corner. Created hidden; setVisible(true) shows it.

#include "glimra/ui/cursorShape.h"
#include "glimra/ui/menuBar.h"
#include "glimra/ui/dragTracker.h"
#include "glimra/ui/widget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::ui {

class MenuBarWidget;
class MenuShortcutTable;
class Toaster;
class TooltipController;

class Window : public Widget {
public:
    class Impl;

    /** `rect` places the client area on the screen and sizes it; no style means the theme's window style. */
    Window(const Rect& rect, std::string title, std::shared_ptr<WindowStyle> style = {});
    Window(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::string title,
        std::shared_ptr<WindowStyle> style = {});
    ~Window() override;

    // Widget operations with a window's meaning.
    /** Asks the native window to move and resize; the geometry follows from its callbacks. */
    void setGeometry(const Rect& rect) override;
    void relayout() override;
    /** Invalidates a rectangle of the native window (window coordinates), clipped to the client area. */
    void update(const std::optional<Rect>& rect = std::nullopt) override;
    void setVisible(bool visible) override;
    /** One frame: the tree, then the open popups that meet `dirty`. */
    void render(gfx::Canvas* canvas, const Rect& dirty) override;
    bool dispatchMouseWheel(Point point, double dx, double dy) override;
    /** Takes the window style of the new theme. */
    void themeChanged() override;

    /** Focuses the first widget of the Tab chain when nothing has focus. */
    virtual void focusFirstWidget();
    /** Destroys the native window; the object lives on until its owner deletes it. */
    virtual void close();

    // Popups. The widget with the focus when the first popup opens gets it
    // back when the last one closes, unless the focus went elsewhere meanwhile.
    /** Shows a popup its caller keeps owning; an open popup is not raised again. */
    void openPopup(Popup* popup);
    /** Takes ownership and opens; the popup is deleted at the frame after it closes. */
    void addPopup(std::unique_ptr<Popup> popup);
    /** Called by Popup::close. */
    void closePopup(Popup* popup);
    void closeAllPopups();
    void deleteClosedPopups();
    const std::vector<Popup*>& openPopups() const { return m_openPopups; }
    /**
     * Where popups may lie (window coordinates): the client area, less what
     * lies off the usable area of the display the window is on (see
     * Application::displayBoundsAt), so that a popup never runs off the
     * screen or under a desktop's panel. The whole client area where the
     * display is unknown or the window lies wholly off it.
     */
    Rect popupArea() const;

    // Toasts, tooltips and the menu bar.
    Toaster& toaster() { return *m_toaster; }
    TooltipController& tooltipController() { return *m_tooltips; }
    /**
     * Installs the menu bar (null removes it): a MenuBarWidget across the top
     * and a shortcut table that runs the bar's shortcuts from anywhere in the
     * window. The previous bar and its widget are destroyed.
     */
    void setMenuBar(std::unique_ptr<MenuBar> bar);
    /**
     * Triggers the enabled menu bar item whose shortcut the key is, as a key
     * press does while no popup is open; false when there is none. For a popup
     * that hands on the keys it does not use.
     */
    bool triggerMenuShortcut(Key key, KeyModifier modifiers, const std::string& text);
    MenuBar* menuBar() const { return m_menuBar.get(); }
    MenuBarWidget* menuBarWidget() const { return m_menuBarWidget; }

    // Focus and Tab order.
    Widget* focusWidget() const { return m_focusWidget; }
    void setFocusWidget(Passkey<Widget>, Widget* widget);
    /** The cached Tab chain, rebuilt after tree or visibility changes. */
    const std::vector<Widget*>& focusChain();
    void markFocusChainStale() { m_focusChainStale = true; }
    /**
     * Tab and Shift+Tab. The focus widget's explicit links go first (see
     * Widget::setNextFocus); leaving the last focusable widget of an area that
     * has a link of its own follows the area's link; otherwise the chain's
     * order, wrapping at its ends. Tab and Shift+Tab also show the focus
     * widget with the style's focus ring until the next mouse press.
     */
    void focusNext();
    void focusPrevious();

    // Input from the native window (window coordinates).
    void onMousePress(Point point, MouseButton button, KeyModifier modifiers);
    void onMouseRelease(Point point, MouseButton button, KeyModifier modifiers);
    void onMouseMove(Point point);
    void onMouseEnter(Point point);
    void onMouseLeave(Point point);
    /** Returns whether the key was consumed. */
    bool onKeyPress(Key key, KeyModifier modifiers, const std::string& text);
    bool onKeyRelease(Key key, KeyModifier modifiers, const std::string& text);
    void onCloseRequested();

    /** Sees every key press first; returning true consumes it (a shortcut capture installs one). */
    std::function<bool(Key, KeyModifier, const std::string&)> keyFilter;
    /** Emitted when the user asks to close the window; a slot that accepts the event keeps it open. */
    Signal<CloseEvent&> closeRequested;

    // Native window state.
    void setTitle(const std::string& title);
    const std::string& title() const;
    void maximize();
    void minimize();
    void restore();
    bool isMaximized() const;
    bool isMinimized() const;
    void setCursor(CursorShape shape);
    Point contentOrigin() const;
    /** Raises the window and gives it the desktop's keyboard input; nothing while it is not shown. */
    void activate();
    /** A disabled window (behind a modal dialog) ignores input and keeps its size. */
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setResizable(bool resizable);
    bool isResizable() const { return m_resizable; }
    /**
     * The least size of the client area: the native window refuses to be made
     * smaller, by the user or by setGeometry, and a smaller one grows to it.
     * Never more than the usable area of the display the window is on (see
     * Application::displayBoundsAt), so that the desktop can always fit the
     * window: on a small display the least size is that area's, and follows
     * the window to another display.
     */
    void setMinimumSize(Size size);
    /** The least size in force: the one asked for, cut to the display's usable area. */
    Size minimumSize() const override { return m_minimumSize; }

    /** Starts an outgoing drag; returns when the platform's drag has ended. */
    void startDrag(DataTransfer payload, DropAction allowed, std::optional<DragImage> image);
    /** A widget is being destroyed or taken out of the tree. */
    void forgetWidget(Passkey<Widget>, Widget* widget);

    DragTracker& dragTracker() { return *m_dragTracker; }
    Impl* impl() const { return m_impl.get(); }

protected:
    const std::shared_ptr<WindowStyle>& style() const { return m_style; }

    /** Fills the dirty rectangle with the style's background; nothing without a style. */
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    void createNativeWindow();
    /** Applies the asked least size, cut to the usable area of the display under the window's centre. */
    void fitMinimumSizeToDisplay();
    Popup* topmostPopupAt(Point point) const;

    bool openMnemonic(KeyModifier modifiers, const std::string& text);
    /**
     * The band just outside the part of the focus widget the window shows,
     * where the ring goes: outside, so that it stands out from the window's
     * backgrounds whatever the widget fills itself with. Empty without a ring.
     */
    Rect keyboardFocusRingArea() const;
    void paintKeyboardFocusRing(gfx::Canvas* canvas);
    void updateKeyboardFocusRing();

    std::unique_ptr<DragTracker> m_dragTracker;
    std::unique_ptr<TooltipController> m_tooltips; // made before the toaster, destroyed after it
    std::unique_ptr<Toaster> m_toaster;
    std::unique_ptr<MenuBar> m_menuBar;
    MenuBarWidget* m_menuBarWidget = nullptr; // a child
    std::unique_ptr<MenuShortcutTable> m_shortcuts;
    std::unique_ptr<Impl> m_impl;
    bool m_enabled = true;
    bool m_resizable = true;
    Size m_askedMinimumSize;
    Size m_minimumSize;
    std::shared_ptr<WindowStyle> m_style;
    std::vector<Popup*> m_openPopups;
    std::vector<std::unique_ptr<Popup>> m_ownedPopups;
    std::vector<std::unique_ptr<Popup>> m_closedPopups;
    Popup* m_pressedPopup = nullptr;
    Widget* m_focusWidget = nullptr;
    Widget* m_focusBeforePopups = nullptr; // given back when the last popup closes and took it
    std::vector<Widget*> m_focusChainCache;
    bool m_focusChainStale = true;
    // Tab moved the focus since the last press: the focus widget gets the ring,
    // whatever it paints itself. A press hides it; the pointer leads then.
    bool m_focusShownByKeys = false;
};

} // namespace glimra::ui
