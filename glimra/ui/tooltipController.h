#pragma once

#include "glimra/common/connection.h"
#include "glimra/common/geometry.h"
#include "glimra/ui/timer.h"

#include <memory>
#include <string>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

class Tooltip;
class Window;

/**
 * Shows the tooltip text of the widget under a resting pointer (or of its
 * nearest ancestor that has one) after the theme's delay, next to the
 * pointer and inside the window. Every move hides a shown tooltip and starts
 * the delay afresh; the window resets the controller on presses, releases,
 * wheel turns, keys, leaving and opening popups. One per window.
 */
class TooltipController {
public:
    explicit TooltipController(Window& window);
    ~TooltipController();
    TooltipController(const TooltipController&) = delete;
    TooltipController& operator=(const TooltipController&) = delete;

    /** A move no toast or popup took, in window coordinates. */
    void mouseMoved(Point point);
    void reset();
    void paint(gfx::Canvas* canvas, const Rect& dirty);

    /** The tooltip being shown, or null. */
    Tooltip* tooltip() const { return m_tooltip.get(); }
    /** The text waiting for the delay or being shown. */
    const std::string& pendingText() const { return m_text; }

private:
    void showTooltip();
    void hideTooltip();

    Window& m_window;
    Timer m_timer;
    ScopedConnection m_timerConnection;
    std::string m_text;
    Point m_lastMousePos;
    std::unique_ptr<Tooltip> m_tooltip;
};

} // namespace glimra::ui
