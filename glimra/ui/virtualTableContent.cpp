#include "glimra/ui/virtualTableContent.h"

#include "glimra/gfx/canvas.h"
#include "glimra/ui/canvasSupport.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/virtualTableView.h"

namespace glimra::ui {

VirtualTableContent::VirtualTableContent(VirtualTableView* view, const Rect& geometry)
    : Widget(geometry)
    , m_view(view)
{
}

VirtualTableContent::~VirtualTableContent() = default;

void VirtualTableContent::render(gfx::Canvas* canvas, const Rect& dirty)
{
    if (!canvas)
        return;
    CanvasRestore restore(*canvas);
    const ScrollView* scrollView = m_view->scrollView();
    const int s = scrollView ? scrollView->scrollY() : 0;
    // Local y = 0 becomes the top of the viewport. The translation is rebuilt
    // from integers, so deep in a long table rows still land on exact pixels
    // (the float transform the scroll view applied cannot hold them).
    gfx::Matrix matrix = canvas->totalMatrix();
    matrix.translateY = float(std::int64_t(windowPosition().y) + s) * matrix.scaleY;
    canvas->setMatrix(matrix);
    const Rect visible = dirty.translated({ 0, -s });
    canvas->clipRect(toRectF(visible), false);
    m_view->paintRows(canvas, s);
    for (std::size_t i = 0; i < children().size(); ++i) {
        Widget* child = children()[i].get();
        if (!child->isVisible() || !dirty.meets(child->geometry())) // shared edges count
            continue;
        const Rect& area = child->geometry();
        CanvasRestore childRestore(*canvas);
        canvas->translate(float(area.left), float(area.top - s));
        const Rect inChild = dirty.intersected(area).translated(Point {} - area.topLeft());
        canvas->clipRect(toRectF(inChild), false);
        child->dispatchPaint(canvas, inChild); // row widgets draw everything themselves
    }
}

// Rows streaming in lengthen the content: the rows shown stay as they were,
// and only the ones that came in where they can be seen are painted.
Rect VirtualTableContent::repaintedOnResize(Size oldSize) const
{
    if (oldSize.width == width() && oldSize.height < height())
        return { 0, oldSize.height, width(), height() };
    return localRect();
}

void VirtualTableContent::mousePressEvent(MouseButtonPressEvent& event)
{
    event.accept();
    // The routing focused the table on the way down, then cleared the focus
    // for a press on our background (we hold the row widgets): give it back.
    m_view->setFocus(true);
    if (event.button() == MouseButton::Right)
        m_view->onRowContextPress(event.position(), event.position() + windowPosition());
    else
        m_view->onRowMousePress(event.position(), event.button(), event.modifiers());
}

void VirtualTableContent::mouseReleaseEvent(MouseButtonReleaseEvent& event)
{
    event.accept();
    m_view->onRowMouseRelease(event.position(), event.button());
}

void VirtualTableContent::pressAbandonedEvent() { m_view->onRowPressAbandoned(); }

void VirtualTableContent::mouseLeaveEvent(MouseLeaveEvent&) { m_view->clearHoverRow(); }

void VirtualTableContent::mouseMoveEvent(MouseMoveEvent& event) { m_view->onRowMouseMove(event.position()); }

} // namespace glimra::ui
