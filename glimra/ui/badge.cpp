/*
 * Keeps a tag's text, variant and hover state, and leaves drawing and the close mark's position to
 * a shared BadgeStyle. Painting and the mouse handlers both hand the style localRect() and the
 * same text, so hit-testing follows what is drawn. Setters store a changed value and then call
 * update(); a press on the mark only emits closeRequested, leaving the response to whoever
 * listens.
 */
#include "glimra/ui/badge.h"

#include "glimra/ui/badgeStyle.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/theme.h"

namespace glimra::ui {

Badge::Badge(const Rect& geometry, const std::string& text, int variant, bool closable,
    std::shared_ptr<BadgeStyle> style)
    : Widget(geometry)
    , m_text(text)
    , m_variant(variant)
    , m_closable(closable)
    , m_style(style ? std::move(style) : currentTheme()->badgeStyle())
{
}

Badge::Badge(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
    int variant, bool closable, std::shared_ptr<BadgeStyle> style)
    : Badge(Rect::fromXYWH(x, y, width, height), text, variant, closable, std::move(style))
{
}

Badge::Badge(const std::string& text, int variant, bool closable, std::shared_ptr<BadgeStyle> style)
    : Badge(Rect {}, text, variant, closable, std::move(style))
{
}

Badge::~Badge() = default;

void Badge::setText(std::string text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    update();
}

void Badge::setVariant(int variant)
{
    if (variant == m_variant)
        return;
    m_variant = variant;
    update();
}

void Badge::setClosable(bool closable)
{
    if (closable == m_closable)
        return;
    m_closable = closable;
    update();
}

void Badge::setStyle(std::shared_ptr<BadgeStyle> style)
{
    m_style = style ? std::move(style) : currentTheme()->badgeStyle();
    update();
}

// No update() here, since a colour mode switch repaints the windows after telling their widgets.
void Badge::themeChanged() { m_style = currentTheme()->badgeStyle(); }

void Badge::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_style)
        m_style->paint(canvas, localRect(), m_text, m_variant, m_closable, m_closeHovered);
}

bool Badge::isOnCloseMark(Point point) const
{
    return m_style && m_style->iconRect(localRect(), m_text).contains(point);
}

void Badge::mousePressEvent(MouseButtonPressEvent& event)
{
    if (event.button() != MouseButton::Left || !m_closable || !isOnCloseMark(event.position()))
        return;
    event.accept();
    // The event lives on this stack frame, so slots may use the reference only during the emit.
    CloseEvent close(this);
    closeRequested.emit(close);
}

void Badge::mouseMoveEvent(MouseMoveEvent& event)
{
    if (!m_closable)
        return;
    bool hovered = isOnCloseMark(event.position());
    // Repaints when the pointer crosses the mark's edge, not on each move.
    if (hovered != m_closeHovered) {
        m_closeHovered = hovered;
        update();
    }
}

void Badge::mouseLeaveEvent(MouseLeaveEvent&)
{
    // The pointer can leave straight from the mark, with no move outside it to clear the hover.
    if (m_closeHovered) {
        m_closeHovered = false;
        update();
    }
}

} // namespace glimra::ui
