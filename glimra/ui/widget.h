#pragma once

// Widget: the base of everything that is drawn or takes input. Widgets form a
// retained tree: a parent owns its children, which are painted in list order
// (the last one topmost), hit from the last to the first, and walked in list
// order for Tab. Each widget keeps its rectangle in its parent's coordinates
// and caches its top-left in window coordinates.
//
// [SECTION] Construction and tree
// [SECTION] Geometry
// [SECTION] Visibility, focus and repaint
// [SECTION] Rendering and layout
// [SECTION] Input dispatch (called by the window)
// [SECTION] Signals
// [SECTION] Event handlers (protected; override one to react)
//
// Notifications follow one rule: the event's signal runs first (when it has
// slots); the virtual handler runs unless a slot accepted the event.
// Everything here runs on the UI thread.

#include "glimra/common/geometry.h"
#include "glimra/common/signal.h"
#include "glimra/ui/event.h"
#include "glimra/ui/forward.h"
#include "glimra/ui/keys.h"
#include "glimra/ui/passkey.h"

#include <concepts>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::ui {

/** Passed down the tree when a widget is attached, detached or moved. */
struct WindowAttach {
    Window* window = nullptr;
    bool setWindow = false; // false: only the window positions are recomputed
};

/**
 * Shows a widget's context menu: builds the popup for `menu` with its top-left
 * at `windowPoint` and hands it to the owner's window. The widget library
 * installs the one that builds menu popups (setContextMenuPresenter).
 */
using ContextMenuPresenter = void (*)(Widget& owner, Menu& menu, Point windowPoint);

class Widget {
public:
    // [SECTION] Construction and tree

    /** A detached, invisible widget with that rectangle, no children and no layout. */
    explicit Widget(const Rect& geometry = {});
    virtual ~Widget();

    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    Widget* parent() const { return m_parent; }
    /** The window at the root of the tree; null while detached. A window points to itself. */
    Window* window() const { return m_window; }
    const std::vector<std::unique_ptr<Widget>>& children() const { return m_children; }

    /** Appends, shows and attaches a child (it becomes the topmost); returns it, or null for null. */
    template<std::derived_from<Widget> T>
    T* addChild(std::unique_ptr<T> child)
    {
        T* plain = child.get();
        if (plain)
            adoptChild(std::unique_ptr<Widget>(std::move(child)));
        return plain;
    }
    /** Inserts, shows and attaches a child before the one at `index` (at the end past the last); returns it, or null for null. */
    template<std::derived_from<Widget> T>
    T* insertChild(std::size_t index, std::unique_ptr<T> child)
    {
        T* plain = child.get();
        if (plain)
            adoptChild(std::unique_ptr<Widget>(std::move(child)), index);
        return plain;
    }
    /** Appends several children in order (null entries are skipped), then relayouts once. */
    void addChildren(std::vector<std::unique_ptr<Widget>> children);
    /** Detaches a child and hands it back; empty when `child` is not a child. */
    std::unique_ptr<Widget> takeChild(Widget* child);
    /** Detaches and destroys a child; nothing when `child` is not a child. */
    void removeChild(Widget* child);
    /** Destroys all children. Focus on this widget itself stays. */
    void clearChildren();

    /** Stores the parent and attaches the subtree to its window (null detaches). Used by the child operations. */
    void setParent(Widget* parent);
    /** Recomputes the window position (and the window, when asked) here and below. */
    void attachToWindow(const WindowAttach& attach);
    virtual void propagateWindow(const WindowAttach& attach);

    // [SECTION] Geometry

    /** In the parent's coordinates (a window's: the client area on the screen). */
    const Rect& geometry() const { return m_geometry; }
    std::int32_t width() const { return m_geometry.width(); }
    std::int32_t height() const { return m_geometry.height(); }
    Size size() const { return m_geometry.size(); }
    /** This widget's area in its own coordinates. */
    Rect localRect() const { return { 0, 0, width(), height() }; }
    /** Top-left in window coordinates. */
    Point windowPosition() const { return m_windowPosition; }

    /** Moves and resizes: position event, then relayout and size event, then a repaint. */
    virtual void setGeometry(const Rect& rect);
    void setPosition(Point topLeft);
    /** Keeps the top-left; true when the size changed. */
    bool resize(Size size);
    /** Keeps the size; sends a position event but requests no repaint. */
    void move(Point topLeft);

    virtual Size preferredSize() const { return m_preferredSize; }
    virtual Size minimumSize() const { return {}; }
    virtual Size maximumSize() const { return {}; }
    void setPreferredSize(Size size) { m_preferredSize = size; }

    // [SECTION] Visibility, focus and repaint

    bool isVisible() const { return m_visible; }
    /** Hiding also drops the keyboard focus from this subtree, so keys never reach a hidden widget. */
    virtual void setVisible(bool visible);

    virtual void setFocus(bool focus);
    bool hasFocus() const;
    /** Whether a mouse press focuses the widget; controls answer true. */
    virtual bool acceptsFocus() const { return false; }
    /** Membership of the Tab chain: the explicit setting when made, else acceptsFocus. */
    virtual bool isFocusable() const;
    void setFocusable(std::optional<bool> focusable) { m_focusable = focusable; }
    /** Appends the visible focusable descendants in Tab order (pre-order). */
    virtual void collectFocusChain(std::vector<Widget*>& chain);
    /** Marks the window's cached Tab chain stale. */
    void invalidateFocusChain();

    /**
     * Explicit Tab successor and predecessor; the caller keeps them valid.
     * A link to a widget that takes no focus itself enters its focus chain
     * (first widget going forwards, last going backwards); a hidden one is
     * passed over along its own link. A link on such an area also leads out of
     * it: Tab on its last focusable widget, Shift+Tab on its first.
     */
    Widget* nextFocus() const { return m_nextFocus; }
    void setNextFocus(Widget* widget) { m_nextFocus = widget; }
    Widget* previousFocus() const { return m_previousFocus; }
    void setPreviousFocus(Widget* widget) { m_previousFocus = widget; }

    /** Asks the window to repaint `rect` (this widget's coordinates), or the whole widget. */
    virtual void update(const std::optional<Rect>& rect = std::nullopt);

    // [SECTION] Rendering and layout

    /** Paints this widget and its visible children; `dirty` is in this widget's coordinates,
        the canvas in the parent's on entry. */
    virtual void render(gfx::Canvas* canvas, const Rect& dirty);
    void paintChildren(gfx::Canvas* canvas, const Rect& dirty);
    /** Only the paint step of render: no transform, clip or children (for recycled row widgets). */
    void dispatchPaint(gfx::Canvas* canvas, const Rect& rect);

    /**
     * Marks that paint() fills this widget's whole area with opaque pixels.
     * Whatever lies beneath such a widget is then not painted where only it
     * shows (see isCoveredOpaquely).
     */
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool isOpaque() const { return m_opaque; }
    /**
     * True when `rect` (this widget's coordinates) lies wholly inside a visible
     * opaque child, or inside a visible child whose own children cover it so:
     * nothing this widget paints there would stay visible.
     */
    bool isCoveredOpaquely(const Rect& rect) const;
    /**
     * The parts of `rect` (this widget's coordinates) that visible opaque
     * descendants paint over, the largest first, at most `limit` of them.
     */
    std::vector<Rect> opaqueAreasIn(const Rect& rect, std::size_t limit) const;

    Layout* layout() const { return m_layout.get(); }
    /** Replaces (and destroys) the layout; the children stay where they are. Then relayouts. */
    void setLayout(std::unique_ptr<Layout> layout);
    /** Hands the visible children to the layout; nothing without one or with an empty size. */
    virtual void relayout();
    /** While suspended, relayout requests are recorded and run once on resuming. */
    void setLayoutSuspended(bool suspended);
    bool isLayoutSuspended() const { return m_layoutSuspended; }

    // [SECTION] Hit testing, theme and the rest

    /** The topmost visible child under `point` that overlaps this widget's area (local coordinates). */
    virtual Widget* childAt(Point point);
    virtual Point mapToChild(Point point, Widget* child);
    /**
     * Where a child's origin lies in this widget's coordinates: its top-left,
     * unless this widget moves it (a scroll view offsets its content). The
     * child's window position follows it.
     */
    virtual Point childOrigin(const Widget& child) const { return child.geometry().topLeft(); }
    /**
     * Appends what opaque descendants cover of `rect` (this widget's
     * coordinates), moved by `offset`. A widget that paints a widget outside
     * its child list (a scroll view's content) adds what that one covers.
     */
    virtual void collectOpaqueAreas(const Rect& rect, Point offset, std::vector<Rect>& areas) const;
    /** The deepest widget under a window point, starting here. */
    Widget* deepestChildAt(Point windowPoint);

    /** Called when the colour mode changes; widgets fetch their style again. */
    virtual void themeChanged() { }
    /** themeChanged here, then in every child's subtree in order. */
    void propagateThemeChanged();

    const std::string& tooltip() const { return m_tooltip; }
    void setTooltip(std::string text) { m_tooltip = std::move(text); }

    bool isDragEnabled() const { return m_dragEnabled; }
    void setDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    bool isDropEnabled() const { return m_dropEnabled; }
    void setDropEnabled(bool enabled) { m_dropEnabled = enabled; }

    /** Takes the context menu shown on a right press (null removes it); destroys the previous one. */
    template<typename M>
    void setContextMenu(std::unique_ptr<M> menu)
    {
        Menu* plain = menu.release();
        m_contextMenu = OwnedMenu(plain, [](Menu* m) { delete m; });
    }
    Menu* contextMenu() const { return m_contextMenu.get(); }
    /** Emits contextMenuAboutToShow, then shows the menu at a window point; nothing without a menu or window. */
    void showContextMenu(Point windowPoint);
    static void setContextMenuPresenter(ContextMenuPresenter presenter);

    // [SECTION] Input dispatch (points in this widget's coordinates)

    void dispatchMousePress(Point point, MouseButton button, KeyModifier modifiers);
    void dispatchMouseRelease(Point point, MouseButton button, KeyModifier modifiers);
    void dispatchMouseMove(Point point);
    void dispatchMouseEnter(Point point);
    void dispatchMouseLeave(Point point);
    /** Deepest widget under the point first, bubbling up; true when one accepted it. */
    virtual bool dispatchMouseWheel(Point point, double dx, double dy);
    /**
     * Delivers to this widget, then to each ancestor with a fresh event, until one
     * accepts. A handler that destroys its widget ends the bubbling, counted as accepted.
     */
    bool dispatchKeyPress(Key key, KeyModifier modifiers, const std::string& text);
    bool dispatchKeyRelease(Key key, KeyModifier modifiers, const std::string& text);

    // [SECTION] Signals

    Signal<SizeChangedEvent&> sizeChanged;
    Signal<PositionChangedEvent&> positionChanged;
    Signal<PaintEvent&> paintRequested;
    Signal<MouseButtonPressEvent&> mousePressed;
    Signal<MouseButtonReleaseEvent&> mouseReleased;
    Signal<MouseMoveEvent&> mouseMoved;
    Signal<MouseEnterEvent&> mouseEntered;
    Signal<MouseLeaveEvent&> mouseLeft;
    Signal<MouseWheelEvent&> wheelScrolled;
    Signal<KeyPressEvent&> keyPressed;
    Signal<KeyReleaseEvent&> keyReleased;
    Signal<DragStartEvent&> dragStarted;
    Signal<DragEnterEvent&> dragEntered;
    Signal<DragMoveEvent&> dragMoved;
    Signal<DragLeaveEvent&> dragLeft;
    Signal<DropEvent&> dropped;
    Signal<VisibilityChangedEvent&> visibilityChanged;
    Signal<> contextMenuAboutToShow;

    // Delivery of the drag-over events by the window's drag tracker (the event rule; the handler
    // is skipped when a slot destroyed the widget).
    void deliverDragEnter(Passkey<DragTracker>, DragEnterEvent& event);
    void deliverDragMove(Passkey<DragTracker>, DragMoveEvent& event);
    void deliverDragLeave(Passkey<DragTracker>, DragLeaveEvent& event);
    void deliverDrop(Passkey<DragTracker>, DropEvent& event);

protected:
    // [SECTION] Event handlers

    virtual void paint(gfx::Canvas* canvas, const Rect& dirty) { }
    /** Called after the children have been painted, in the same coordinates: marks drawn over them (focus rings). */
    virtual void paintOverChildren(gfx::Canvas* canvas, const Rect& dirty) { }
    /** The base repaints what repaintedOnResize names. */
    virtual void sizeChangedEvent(SizeChangedEvent& event);
    /**
     * What to repaint after the widget's size changed in place, in its own
     * coordinates: the whole widget, unless what it shows where it was
     * stays as it was (a list that only grew at its end).
     */
    virtual Rect repaintedOnResize(Size oldSize) const
    {
        (void)oldSize;
        return localRect();
    }
    virtual void positionChangedEvent(PositionChangedEvent& event) { }
    virtual void mousePressEvent(MouseButtonPressEvent& event) { }
    virtual void mouseReleaseEvent(MouseButtonReleaseEvent& event) { }
    virtual void mouseEnterEvent(MouseEnterEvent& event) { }
    virtual void mouseLeaveEvent(MouseLeaveEvent& event) { }
    virtual void mouseMoveEvent(MouseMoveEvent& event) { }
    virtual void mouseWheelEvent(MouseWheelEvent& event) { }
    virtual void keyPressEvent(KeyPressEvent& event) { }
    virtual void keyReleaseEvent(KeyReleaseEvent& event) { }
    virtual void dragEnterEvent(DragEnterEvent& event) { }
    virtual void dragMoveEvent(DragMoveEvent& event) { }
    virtual void dragLeaveEvent(DragLeaveEvent& event) { }
    virtual void dropEvent(DropEvent& event) { }
    virtual void visibilityChangedEvent(VisibilityChangedEvent& event) { }
    /**
     * A press this widget took ends without its release reaching it: a drag
     * took the release, or the widget (or an ancestor) was resized, hidden,
     * cleared or taken out of the tree. Reset what the press changed; do not
     * change the tree here.
     */
    virtual void pressAbandonedEvent() { }
    /**
     * The pointer no longer counts as over this widget, though no leave
     * reached it: the widget or an ancestor was hidden. Drop the hover look;
     * do not change the tree here.
     */
    virtual void hoverAbandonedEvent() { }
    /** resize() for a widget whose own press drags its size (an edge): that press goes on. */
    bool resizeDuringOwnPress(Size size);

    /** For widgets outside a child list (popups) that place themselves in window coordinates. */
    void setWindowPosition(Point position) { m_windowPosition = position; }
    /** For the window (itself) and the window's popup layer. */
    void setWindowPointer(Window* window) { m_window = window; }

private:
    // A dispatch running on this widget; the destructor marks it so the
    // dispatch stops touching a widget that one of its handlers destroyed.
    struct AliveGuard {
        bool destroyed = false;
        AliveGuard* next = nullptr;
    };

public:
    /**
     * Watches a widget across a call whose slots may destroy it (or an
     * ancestor): pages rebuild their content from inside signal handlers.
     * Every widget that emits a signal from an input handler holds one across
     * the emit and returns at once, touching nothing of itself, when
     * widgetDestroyed() says so. Lives on the stack only; scopes nest.
     *
     *     GuardScope guard(*this);
     *     itemPressed.emit(item);
     *     if (guard.widgetDestroyed())
     *         return;
     */
    class GuardScope {
    public:
        explicit GuardScope(Widget& widget);
        ~GuardScope();
        GuardScope(const GuardScope&) = delete;
        GuardScope& operator=(const GuardScope&) = delete;

        bool widgetDestroyed() const { return m_guard.destroyed; }

    private:
        Widget& m_widget;
        AliveGuard m_guard;
    };

private:
    friend class Window;

    using OwnedMenu = std::unique_ptr<Menu, void (*)(Menu*)>;

    void adoptChild(std::unique_ptr<Widget> child, std::size_t index = std::numeric_limits<std::size_t>::max());
    void clearPointerLinksTo(const Widget* child);
    bool containsInSubtree(const Widget* widget) const;
    void dropFocusFromSubtree(bool includingSelf);
    void endPressChainAbove();
    /** Ends the press routed through here; the widget that took it hears pressAbandonedEvent. */
    void abandonPress();
    /** Clears the hover links from here down; each widget on the way hears hoverAbandonedEvent. */
    void abandonHover();
    bool applySize(Size size, bool endOwnPress);
    enum class DragOutcome { NotStarted, Started, WidgetDestroyed };
    DragOutcome startDrag(Point point);

    template<typename E>
    void deliver(Signal<E&>& signal, E& event, void (Widget::*handler)(E&))
    {
        if (signal.hasConnections())
            signal.emit(event);
        if (!event.isAccepted())
            (this->*handler)(event);
    }
    template<typename E>
    bool deliverGuarded(Signal<E&>& signal, E& event, void (Widget::*handler)(E&));
    template<typename E>
    bool dispatchKey(Key key, KeyModifier modifiers, const std::string& text, Signal<E&> Widget::*signal,
        void (Widget::*handler)(E&));

    Widget* m_parent = nullptr;
    std::vector<std::unique_ptr<Widget>> m_children;
    Rect m_geometry;
    Size m_preferredSize;
    Window* m_window = nullptr;
    Point m_windowPosition;
    Widget* m_pressedChild = nullptr;
    Widget* m_hoveredChild = nullptr;
    bool m_pressedSelf = false;
    std::uint8_t m_heldButtons = 0; // mouse buttons down since the press that began the routing
    AliveGuard* m_aliveGuards = nullptr;
    bool m_visible = false;
    bool m_layoutSuspended = false;
    bool m_relayoutPending = false;
    bool m_dragEnabled = false;
    bool m_dropEnabled = false;
    bool m_opaque = false;
    bool m_dragArmed = false;
    Point m_dragStartPoint;
    std::unique_ptr<Layout> m_layout;
    OwnedMenu m_contextMenu { nullptr, [](Menu*) { } };
    std::string m_tooltip;
    Widget* m_nextFocus = nullptr;
    Widget* m_previousFocus = nullptr;
    std::optional<bool> m_focusable;
};

} // namespace glimra::ui
