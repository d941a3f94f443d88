#pragma once

#include "glimra/common/geometry.h"
#include "glimra/ui/dataTransfer.h"
#include "glimra/ui/dropAction.h"
#include "glimra/ui/forward.h"

#include <string>
#include <vector>

namespace glimra::ui {

/**
 * The drag-over state of one window: finds the deepest drop-enabled widget
 * under the pointer and delivers enter, move, leave and drop events to it.
 * The window's native drag callbacks drive it; points are in window coordinates.
 */
class DragTracker {
public:
    explicit DragTracker(Widget& root);

    void dragEnter(Point point, const std::vector<std::string>& mimeTypes, DropAction allowed);
    /** Nothing unless a drag entered. A new target gets leave (old), enter, then move. */
    void dragMove(Point point, const std::vector<std::string>& mimeTypes, DropAction allowed);
    void dragLeave();
    /** Delivers the drop at the last enter or move point; true when the target took it. */
    bool drop(Point point, DataTransfer data, DropAction allowed);

    /** The deepest drop-enabled widget under a window point, or null. */
    Widget* targetAt(Point point) const;
    void setTarget(Widget* widget, Point point, const std::vector<std::string>& mimeTypes, DropAction allowed);

    /** A widget is going away (destroyed or taken out of the tree): no event reaches it any more. */
    void forgetWidget(const Widget* widget);

    Widget* target() const { return m_target; }
    bool isActive() const { return m_active; }
    Point lastPoint() const { return m_lastPoint; }

    /** A copy of the payload of a drag started in this window; cleared by a delivered drop. */
    const DataTransfer& payload() const { return m_payload; }
    void setPayload(DataTransfer payload) { m_payload = std::move(payload); }

private:
    Widget& m_root;
    Widget* m_target = nullptr;
    bool m_active = false;
    Point m_lastPoint;
    DataTransfer m_payload;
};

} // namespace glimra::ui
