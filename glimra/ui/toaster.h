#pragma once

#include "glimra/common/connection.h"
#include "glimra/common/geometry.h"
#include "glimra/ui/keys.h"
#include "glimra/ui/timer.h"
#include "glimra/ui/toastOptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

class Toast;
class ToastStyle;
class Window;

/**
 * A window's notifications, stacked in a corner above its widgets and popups.
 * Each window owns one (Window::toaster):
 *
 *     window->toaster().show({ .title = "Pushed", .message = "main → origin", .durationMs = 4000 });
 *
 * The oldest toast sits in the corner, newer ones stack away from it. A
 * toast shows a few lines of its message; a longer one ends in an ellipsis
 * and a "More" button that shows it whole in a message box. The stack hides
 * no control: when it would cover one of the window's Tab stops no taller
 * than itself (a button, a field, a toggle), it moves up (down from a top
 * corner) until it covers none. When no such place exists, the oldest toasts
 * wait, hidden, until there is room, and the oldest shown one tells how many
 * ("+2 more"); only when not even the newest has a place does it show in the
 * corner. Taller stops (lists, trees, tables) may lose a few rows under it.
 * The place is found again on every 33 ms tick, so the stack follows the page
 * below; toasts with a duration expire on that tick. A toast's time runs only
 * while it shows: one waiting for room waits with all its time.
 *
 * The window asks the toaster first about every mouse press, release and
 * move (window coordinates); a press on a toast, with any button, never
 * reaches what lies below, and the pointer on a toast has left the widgets.
 */
class Toaster {
public:
    enum Corner : int { BottomRight = 0, TopRight = 1, BottomLeft = 2, TopLeft = 3 };

    explicit Toaster(Window& window);
    ~Toaster();
    Toaster(const Toaster&) = delete;
    Toaster& operator=(const Toaster&) = delete;

    /** Shows a toast and returns its id (1, 2, …; never reused). */
    std::uint64_t show(ToastOptions&& options);
    /** Removes the toast (nothing for an unknown id) and lays the rest out again. */
    void dismiss(std::uint64_t id);
    void clear();
    int corner() const { return m_corner; }
    void setCorner(int corner);
    void layoutToasts();

    void paint(gfx::Canvas* canvas, const Rect& dirty);
    /** True when the event is consumed. */
    bool mousePress(Point point, MouseButton button, KeyModifier modifiers);
    bool mouseRelease(Point point, MouseButton button, KeyModifier modifiers);
    bool mouseMove(Point point);
    bool contains(Point point) const;

    const std::vector<std::unique_ptr<Toast>>& toasts() const { return m_toasts; }
    bool isTicking() const { return m_timer.isActive(); }

private:
    /** The shown areas of the Tab stops no taller than the stack. */
    std::vector<Rect> controlAreas(int stackHeight) const;
    /** The stack's outer edge (its bottom, or its top at a top corner) nearest the corner that leaves every control clear. */
    std::optional<int> clearEdge(int stackHeight, const ToastStyle& style) const;
    /** The height of the stack of the toasts from `firstShown` on. */
    int stackHeight(std::size_t firstShown, const ToastStyle& style) const;
    /** Dismisses the toast and shows its whole message in a message box on the window. */
    void showWhole(const Toast& toast);
    void removeToast(std::uint64_t id);
    Toast* toastAt(Point point, Point& local) const;
    void startTimerIfNeeded();
    void tick();

    Window& m_window;
    Timer m_timer;
    ScopedConnection m_timerConnection;
    int m_corner = BottomRight;
    std::vector<std::unique_ptr<Toast>> m_toasts; // oldest first
    Toast* m_pressedToast = nullptr;
    int m_pressedPart = -2; // -2 nothing, -1 the close button or the body, 0 and up an action
    MouseButton m_pressedButton = MouseButton::None;
    std::uint64_t m_nextId = 1;
    Toast* m_hoveredToast = nullptr;
};

} // namespace glimra::ui
