/*
 * Holds one notification and derives from its style the rows, button labels and size that painting
 * and hit testing share. updateSize() makes these anew, so it has to run after a change of style,
 * as themeChanged() does. Visibility events run the clock behind remainingFraction() and
 * isExpired(), and the hover and hidden-count setters ask for a repaint just when their value
 * changes.
 */
#include "glimra/ui/toast.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/toastStyle.h"
#include "glimra/ui/uiClock.h"
#include "glimra/ui/window.h"

#include <algorithm>

namespace glimra::ui {

namespace {
constexpr const char* moreLabel = "More";
} // namespace

Toast::Toast(Window& window, std::uint64_t id, ToastOptions&& options, std::shared_ptr<ToastStyle> style)
    : Widget(Rect {})
    , m_id(id)
    , m_title(std::move(options.title))
    , m_message(std::move(options.message))
    , m_icon(std::move(options.icon))
    , m_actions(std::move(options.actions))
    , m_durationMs(options.durationMs)
    , m_style(style ? std::move(style) : currentTheme()->toastStyle())
{
    setWindowPointer(&window);
    attachToWindow({ &window, true });
    setVisible(true);
    updateSize();
}

Toast::~Toast() = default;

void Toast::updateSize()
{
    if (!m_style)
        return;
    const bool hasIcon = m_icon.isValid();
    const float column = m_style->textColumnWidth(hasIcon);
    m_lines = m_style->shownLines(m_message, column);
    // Counted in wrapped rows, not in characters: a message of nine rows of which the style shows
    // four is truncated.
    m_truncated = m_lines.size() < m_style->wrapLines(m_message, column).size();
    m_actionLabels.clear();
    for (const auto& action : m_actions)
        m_actionLabels.push_back(action.label);
    // Has to come after the actions, because moreButtonIndex() returns m_actions.size(): with two
    // actions, "More" is button 2.
    if (m_truncated)
        m_actionLabels.push_back(moreLabel);
    resize(m_style->measure(m_title, m_message, hasIcon, int(m_actionLabels.size()), m_actionLabels, hasDuration()));
}

void Toast::moveTo(Point topLeft) { move(topLeft); }

void Toast::visibilityChangedEvent(VisibilityChangedEvent& event)
{
    // A toast waiting for room is not read: its time waits with it.
    if (event.isVisible() && !m_shownSince) {
        // Set just when the clock is not running, so a repeated visible event does not restart it.
        m_shownSince = uiClockNow();
    } else if (!event.isVisible() && m_shownSince) {
        // Banks the finished stretch: a toast shown for 2 s, hidden for 10 s and shown again for 1
        // s has used 3 s of its duration.
        m_shownBefore += uiClockNow() - *m_shownSince;
        m_shownSince.reset();
    }
    Widget::visibilityChangedEvent(event);
}

std::chrono::steady_clock::duration Toast::shownFor() const
{
    return m_shownBefore + (m_shownSince ? uiClockNow() - *m_shownSince : std::chrono::steady_clock::duration {});
}

std::int64_t Toast::elapsedMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(shownFor()).count();
}

float Toast::remainingFraction() const
{
    // −1 lies outside the range of a share, so the style can tell "no duration" from "no time
    // left" and leaves out the bar.
    if (m_durationMs < 1)
        return -1;
    // After 1250 ms of 5000 this gives 0.75. The clamp holds it at 0 for a toast whose time is up
    // but which has not been removed yet.
    return std::clamp(1.0f - float(elapsedMs()) / float(m_durationMs), 0.0f, 1.0f);
}

bool Toast::isExpired() const
{
    return m_durationMs > 0 && shownFor() >= std::chrono::milliseconds(m_durationMs);
}

bool Toast::hitsCloseButton(Point local) const
{
    return m_style && m_style->closeButtonRect(float(width()), float(height())).contains(local);
}

int Toast::actionAt(Point local) const
{
    if (m_actionLabels.empty() || !m_style)
        return -1;
    // Takes the same labels that paint() hands to the style, so the index found here is that of
    // the button drawn there.
    const auto rects = m_style->actionRects(float(width()), float(height()), m_actionLabels, hasDuration());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(local))
            return int(i);
    }
    return -1;
}

void Toast::setCloseHovered(bool hovered)
{
    if (hovered == m_closeHovered)
        return;
    m_closeHovered = hovered;
    update();
}

void Toast::setHoveredAction(int index)
{
    if (index == m_hoveredAction)
        return;
    m_hoveredAction = index;
    update();
}

void Toast::setHiddenCount(int count)
{
    if (count == m_hiddenCount)
        return;
    m_hiddenCount = count;
    update();
}

void Toast::themeChanged()
{
    // This also replaces a style given to the constructor. Fonts and widths may differ in the new
    // one, so the rows and the "More" button are worked out again.
    m_style = currentTheme()->toastStyle();
    updateSize();
}

void Toast::paint(gfx::Canvas* canvas, const Rect&)
{
    if (!m_style)
        return;
    m_style->paint(canvas, localRect(), m_title, m_lines, m_icon.isValid(), m_actionLabels, remainingFraction(),
        m_closeHovered, m_hoveredAction);
    if (m_icon.isValid())
        m_icon.draw(canvas, m_style->iconRect(float(height()), hasDuration()));
    if (m_hiddenCount > 0)
        paintHiddenCount(canvas);
}

void Toast::paintHiddenCount(gfx::Canvas* canvas) const
{
    // In the title row, right-aligned before the close cross.
    const std::string text = "+" + std::to_string(m_hiddenCount) + " more";
    const Rect close = m_style->closeButtonRect(float(width()), float(height()));
    // Text is drawn from its left end, so its advance is subtracted to make it end 8 before the
    // cross.
    const float x = float(close.left) - 8 - textAdvance(text, m_style->actionFont);
    // The title's ascent, not that of the action font, puts the count on the same baseline as the
    // title.
    const gfx::FontMetrics title = fontMetrics(m_style->titleFont);
    drawText(canvas, text, m_style->actionFont, x, m_style->padding - title.ascent, m_style->messageColor);
}

} // namespace glimra::ui
