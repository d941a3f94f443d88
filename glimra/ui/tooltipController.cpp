/*
 * Turns pointer moves into a delayed tooltip: a move stores the text and restarts the timer, and
 * the timer's signal builds the box from the stored text and position. Hiding or resetting drops
 * the box and repaints the area it covered.
 */
#include "glimra/ui/tooltipController.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/popupPlacement.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/tooltip.h"
#include "glimra/ui/tooltipStyle.h"
#include "glimra/ui/window.h"

#include <chrono>

namespace glimra::ui {

namespace {
constexpr Point pointerOffset { 12, 18 };
} // namespace

TooltipController::TooltipController(Window& window)
    : m_window(window)
{
    m_timerConnection = m_timer.onExpired().connect([this] { showTooltip(); });
}

TooltipController::~TooltipController()
{
    m_tooltip.reset();
    m_timerConnection.disconnect();
    m_timer.stop();
}

void TooltipController::mouseMoved(Point point)
{
    m_lastMousePos = point;
    hideTooltip();
    // Walks up from the deepest widget to the first one with a text. The window itself is asked
    // last, and the walk ends there.
    for (Widget* w = m_window.deepestChildAt(point); w; w = w == &m_window ? nullptr : w->parent()) {
        if (w->tooltip().empty())
            continue;
        m_text = w->tooltip(); // a copy: the widget may be gone when the delay ends
        const auto style = currentTheme()->tooltipStyle();
        m_timer.stop();
        m_timer.setExpirationInterval(std::chrono::milliseconds(style ? style->delay : 500));
        return;
    }
    m_text.clear();
    m_timer.stop();
}

void TooltipController::showTooltip()
{
    m_timer.stop(); // once per rest
    if (m_text.empty())
        return;
    m_tooltip.reset();
    m_tooltip = std::make_unique<Tooltip>(&m_window, m_text);
    // Inside the part of the window the screen shows; too big for it: at its top or left edge.
    const Rect wanted = Rect::fromPointSize(m_lastMousePos + pointerOffset, m_tooltip->size());
    m_tooltip->moveTo(movedInside(wanted, m_window.popupArea()).topLeft());
    m_window.update(m_tooltip->geometry());
}

void TooltipController::hideTooltip()
{
    if (!m_tooltip)
        return;
    // The area is copied before the box is destroyed, because the repaint still needs it.
    const Rect area = m_tooltip->geometry();
    m_tooltip.reset();
    m_window.update(area);
}

void TooltipController::reset()
{
    m_timer.stop();
    hideTooltip();
    m_text.clear();
}

void TooltipController::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    if (!m_tooltip)
        return;
    const Rect& area = m_tooltip->geometry();
    // The clip is handed over in the box's own coordinates: with the box at (100, 50), a dirty
    // corner at (110, 60) becomes (10, 10).
    if (dirty.meets(area))
        m_tooltip->render(canvas, dirty.intersected(area).translated(Point {} - area.topLeft()));
}

} // namespace glimra::ui
