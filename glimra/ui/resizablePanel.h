#pragma once

#include "glimra/common/connection.h"
#include "glimra/common/signal.h"
#include "glimra/ui/widget.h"

#include <memory>

namespace glimra::ui {

/**
 * A container for one content widget whose enabled edges the user drags to
 * resize it. It draws nothing: the content fills it, and a band along each
 * enabled edge (9 px on the left and top, 8 px on the right and bottom)
 * takes the mouse and shows a resize cursor. The panel changes only its own
 * size, then asks its parent to lay out again; it reports its current size as
 * its preferred size, so a flex layout keeps the dragged size.
 *
 * Bounds of 0 or less mean none; the maximum wins when they cross.
 */
class ResizablePanel : public Widget {
public:
    enum Edge : int { Left = 1, Right = 2, Top = 4, Bottom = 8 };

    explicit ResizablePanel(const Rect& geometry = {});
    ~ResizablePanel() override;

    int minWidth = 0;
    int maxWidth = 0;
    int minHeight = 0;
    int maxHeight = 0;

    int resizableEdges() const { return m_edges; }
    void setResizableEdges(int edges) { m_edges = edges; }
    /** Replaces (and destroys) the content; null leaves the panel empty. */
    Widget* setContent(std::unique_ptr<Widget> content);
    Widget* content() const { return m_content; }

    /** The enabled edge under `point` (own coordinates), horizontal edges first; 0 for none. */
    int edgeAt(Point point) const;
    /** Clamps to the bounds and applies the size; nothing when it is unchanged. */
    void resizeTo(int width, int height);
    bool isDragging() const { return m_dragEdge != 0; }

    /** The new size after a drag step changed it. */
    Signal<Size> resized;

    Size preferredSize() const override { return size(); }
    Widget* childAt(Point point) override;

protected:
    void sizeChangedEvent(SizeChangedEvent& event) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(MouseButtonReleaseEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;
    void pressAbandonedEvent() override;

private:
    void layoutContent();
    void updateCursor(int edge);
    void clearHoverEdge();

    int m_edges = 0;
    Widget* m_content = nullptr;
    int m_dragEdge = 0;
    int m_hoverEdge = 0;
    Point m_dragStartPoint;
    Size m_dragStartSize;
    ScopedConnection m_contentEnterConnection;
};

} // namespace glimra::ui
