#include "glimra/ui/resizablePanel.h"

#include "glimra/ui/window.h"

#include <algorithm>

namespace glimra::ui {

namespace {
constexpr int leadingBand = 9;  // left and top: x or y below 9
constexpr int trailingBand = 8; // right and bottom
} // namespace

ResizablePanel::ResizablePanel(const Rect& geometry)
    : Widget(geometry)
{
}

ResizablePanel::~ResizablePanel() { m_contentEnterConnection.disconnect(); }

Widget* ResizablePanel::setContent(std::unique_ptr<Widget> content)
{
    if (m_content) {
        m_contentEnterConnection.disconnect();
        removeChild(std::exchange(m_content, nullptr));
    }
    if (!content)
        return nullptr;
    m_content = addChild(std::move(content));
    m_contentEnterConnection = m_content->mouseEntered.connect([this](MouseEnterEvent&) { clearHoverEdge(); });
    layoutContent();
    return m_content;
}

int ResizablePanel::edgeAt(Point p) const
{
    if ((m_edges & Left) && p.x < leadingBand)
        return Left;
    if ((m_edges & Right) && p.x >= width() - trailingBand)
        return Right;
    if ((m_edges & Top) && p.y < leadingBand)
        return Top;
    if ((m_edges & Bottom) && p.y >= height() - trailingBand)
        return Bottom;
    return 0;
}

Widget* ResizablePanel::childAt(Point point)
{
    if (edgeAt(point) != 0)
        return nullptr; // the bands are ours, even over the content
    return Widget::childAt(point);
}

void ResizablePanel::updateCursor(int edge)
{
    Window* window = this->window();
    if (!window)
        return;
    if (edge == Left || edge == Right)
        window->setCursor(CursorShape::ResizeWestEast);
    else if (edge == Top || edge == Bottom)
        window->setCursor(CursorShape::ResizeNorthSouth);
    else
        window->setCursor(CursorShape::Arrow);
}

void ResizablePanel::clearHoverEdge()
{
    if (m_hoverEdge == 0)
        return;
    m_hoverEdge = 0;
    updateCursor(0);
}

void ResizablePanel::layoutContent()
{
    if (m_content)
        m_content->setGeometry({ 0, 0, width(), height() });
}

void ResizablePanel::resizeTo(int w, int h)
{
    if (minWidth > 0)
        w = std::max(w, minWidth);
    if (maxWidth > 0)
        w = std::min(w, maxWidth);
    if (minHeight > 0)
        h = std::max(h, minHeight);
    if (maxHeight > 0)
        h = std::min(h, maxHeight);
    if (w == width() && h == height())
        return;
    // Only our size; where the panel ends up is the parent layout's decision.
    // The drag that asks for it goes on.
    Widget::resizeDuringOwnPress({ w, h });
    layoutContent();
    if (Widget* parent = this->parent()) {
        parent->relayout();
        parent->update();
    } else {
        update();
    }
    resized.emit({ w, h });
}

void ResizablePanel::sizeChangedEvent(SizeChangedEvent& event)
{
    layoutContent();
    Widget::sizeChangedEvent(event);
}

void ResizablePanel::mousePressEvent(MouseButtonPressEvent& event)
{
    if (event.button() != MouseButton::Left)
        return;
    const int edge = edgeAt(event.position());
    if (edge == 0)
        return;
    m_dragEdge = edge;
    m_dragStartPoint = geometry().topLeft() + event.position();
    m_dragStartSize = size();
    event.accept();
}

void ResizablePanel::mouseMoveEvent(MouseMoveEvent& event)
{
    if (m_dragEdge == 0) {
        const int edge = edgeAt(event.position());
        if (edge != m_hoverEdge) {
            m_hoverEdge = edge;
            updateCursor(edge);
        }
        return;
    }
    // In the parent's coordinates, so the panel's own movement does not disturb the drag.
    const Point now = geometry().topLeft() + event.position();
    const int dx = now.x - m_dragStartPoint.x;
    const int dy = now.y - m_dragStartPoint.y;
    int w = m_dragStartSize.width;
    int h = m_dragStartSize.height;
    if (m_dragEdge == Right)
        w += dx;
    else if (m_dragEdge == Left)
        w -= dx;
    else if (m_dragEdge == Bottom)
        h += dy;
    else if (m_dragEdge == Top)
        h -= dy;
    resizeTo(w, h);
    event.accept();
}

void ResizablePanel::mouseReleaseEvent(MouseButtonReleaseEvent& event)
{
    if (event.button() != MouseButton::Left || m_dragEdge == 0)
        return;
    m_dragEdge = 0;
    m_hoverEdge = edgeAt(event.position());
    updateCursor(m_hoverEdge);
    event.accept();
}

void ResizablePanel::pressAbandonedEvent()
{
    // Without this a later move with no button held would go on resizing the panel.
    if (m_dragEdge == 0)
        return;
    m_dragEdge = 0;
    clearHoverEdge();
}

void ResizablePanel::mouseLeaveEvent(MouseLeaveEvent&)
{
    if (m_dragEdge == 0) // a drag keeps its cursor while the pointer runs ahead of the edge
        clearHoverEdge();
}

} // namespace glimra::ui
