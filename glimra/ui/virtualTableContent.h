#pragma once

#include "glimra/ui/widget.h"

namespace glimra::ui {

class VirtualTableView;

/**
 * The row area of a VirtualTableView, inside its scroll view: as tall as all
 * rows and the parent of every row widget. It forwards the mouse to the view
 * (row widgets never receive it) and paints row backgrounds, lines and the
 * row widgets with positions relative to the viewport, so the canvas never
 * carries the vertical scroll offset, however deep the table is scrolled.
 */
class VirtualTableContent : public Widget {
public:
    VirtualTableContent(VirtualTableView* view, const Rect& geometry);
    ~VirtualTableContent() override;

    VirtualTableView* view() const { return m_view; }

    void render(gfx::Canvas* canvas, const Rect& dirty) override;
    Widget* childAt(Point) override { return nullptr; }

protected:
    Rect repaintedOnResize(Size oldSize) const override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(MouseButtonReleaseEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;
    void pressAbandonedEvent() override;

private:
    VirtualTableView* m_view;
};

} // namespace glimra::ui
