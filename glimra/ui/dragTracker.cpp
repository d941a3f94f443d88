/*
 * Turns drag points in window coordinates into events for one widget at a time. Enter and move
 * both search the tree again and pass the result to setTarget, which sends leave and enter only
 * when the target changes. The target pointer is not owned, so forgetWidget has to be called when
 * that widget or an ancestor goes away.
 */
#include "glimra/ui/dragTracker.h"

#include "glimra/ui/widget.h"

#include <utility>

namespace glimra::ui {

namespace {

// Follows the one child reported at the point down to the bottom. If nothing on that path below
// takes drops, the nearest drop-enabled ancestor is chosen on the way back up.
Widget* deepestDropTarget(Widget& widget, Point point)
{
    if (Widget* child = widget.childAt(point)) {
        if (Widget* found = deepestDropTarget(*child, widget.mapToChild(point, child)))
            return found;
    }
    return widget.isDropEnabled() ? &widget : nullptr;
}

// A widget counts as part of its own subtree; a null widget is in none.
bool isInSubtree(const Widget* widget, const Widget* root)
{
    for (const Widget* w = widget; w; w = w->parent()) {
        if (w == root)
            return true;
    }
    return false;
}

} // namespace

DragTracker::DragTracker(Widget& root)
    : m_root(root)
{
}

Widget* DragTracker::targetAt(Point point) const { return deepestDropTarget(m_root, point); }

void DragTracker::setTarget(Widget* widget, Point point, const std::vector<std::string>& mimeTypes, DropAction allowed)
{
    if (widget == m_target)
        return;
    if (Widget* previous = m_target) {
        DragLeaveEvent leave(previous);
        previous->deliverDragLeave({}, leave);
    }
    // Stored before the enter event goes out, so that a forgetWidget call made from the handler
    // can clear it and dragMove sees null.
    m_target = widget;
    if (!widget)
        return;
    DragEnterEvent enter(widget, point - widget->windowPosition(), mimeTypes, allowed);
    widget->deliverDragEnter({}, enter);
}

void DragTracker::dragEnter(Point point, const std::vector<std::string>& mimeTypes, DropAction allowed)
{
    m_active = true;
    m_lastPoint = point;
    setTarget(targetAt(point), point, mimeTypes, allowed);
}

void DragTracker::dragMove(Point point, const std::vector<std::string>& mimeTypes, DropAction allowed)
{
    if (!m_active)
        return;
    m_lastPoint = point;
    setTarget(targetAt(point), point, mimeTypes, allowed);
    if (Widget* target = m_target) { // cleared if the enter handler destroyed it
        DragMoveEvent move(target, point - target->windowPosition(), mimeTypes, allowed);
        target->deliverDragMove({}, move);
    }
}

void DragTracker::dragLeave()
{
    // The target is cleared before delivery, so the leave handler already sees no target.
    if (Widget* target = std::exchange(m_target, nullptr)) {
        DragLeaveEvent leave(target);
        target->deliverDragLeave({}, leave);
    }
    m_active = false;
}

bool DragTracker::drop(Point, DataTransfer data, DropAction allowed)
{
    // The drop lands where the last move was reported; the target is not searched again.
    Widget* target = m_target;
    if (!target) {
        m_active = false;
        return false;
    }
    // Read before the DropEvent is built, because its arguments move `data` away and their
    // evaluation order is not fixed.
    std::vector<std::string> types = data.formats();
    DropEvent event(target, m_lastPoint - target->windowPosition(), std::move(types), allowed, std::move(data));
    target->deliverDrop({}, event);
    m_target = nullptr;
    m_active = false;
    m_payload.clear();
    return event.isDropAccepted();
}

void DragTracker::forgetWidget(const Widget* widget)
{
    // Removing an ancestor takes the target along, so the whole parent chain is checked. No leave
    // event is sent.
    if (m_target && isInSubtree(m_target, widget))
        m_target = nullptr;
}

} // namespace glimra::ui
