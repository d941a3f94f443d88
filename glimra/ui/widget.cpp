#include "glimra/ui/widget.h"

#include "glimra/gfx/canvas.h"
#include "glimra/ui/canvasSupport.h"
#include "glimra/ui/layout.h"
#include "glimra/ui/window.h"

#include <algorithm>
#include <cassert>

namespace glimra::ui {

namespace {
ContextMenuPresenter s_contextMenuPresenter = nullptr;
constexpr std::int64_t dragDistance = 5; // more than 5 pixels from the press starts a drag

// In 64 bits: the press may lie far away (the content scrolled while the button was held).
std::uint8_t buttonBit(MouseButton button)
{
    return static_cast<std::uint8_t>(1u << (static_cast<unsigned>(button) & 7u));
}

bool isDragDistance(Point from, Point to)
{
    const std::int64_t dx = std::int64_t(to.x) - from.x;
    const std::int64_t dy = std::int64_t(to.y) - from.y;
    if (dx > dragDistance || dx < -dragDistance || dy > dragDistance || dy < -dragDistance)
        return true;
    return dx * dx + dy * dy > dragDistance * dragDistance;
}
} // namespace

Widget::GuardScope::GuardScope(Widget& widget)
    : m_widget(widget)
{
    m_guard.next = widget.m_aliveGuards;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer" // unlinked by the destructor
    widget.m_aliveGuards = &m_guard;
#pragma GCC diagnostic pop
}

Widget::GuardScope::~GuardScope()
{
    if (!m_guard.destroyed)
        m_widget.m_aliveGuards = m_guard.next;
}

template<typename E>
bool Widget::deliverGuarded(Signal<E&>& signal, E& event, void (Widget::*handler)(E&))
{
    GuardScope guard(*this);
    if (signal.hasConnections()) {
        signal.emit(event);
        if (guard.widgetDestroyed())
            return false; // a slot destroyed us: no handler on a dead widget
    }
    if (!event.isAccepted())
        (this->*handler)(event);
    return !guard.widgetDestroyed();
}

Widget::Widget(const Rect& geometry)
    : m_geometry(geometry)
{
}

Widget::~Widget()
{
    for (AliveGuard* guard = m_aliveGuards; guard; guard = guard->next)
        guard->destroyed = true;
    if (m_window) {
        if (m_window->focusWidget() == this)
            m_window->setFocusWidget({}, nullptr);
        m_window->forgetWidget({}, this);
    }
    if (m_parent)
        m_parent->clearPointerLinksTo(this);

    m_tooltip.clear();
    m_contextMenu.reset();
    m_layout.reset(); // a flex layout destroys the widgets still waiting for an owner
    // First to last; each child's destructor clears our links to it.
    auto children = std::move(m_children);
    m_children.clear();
    for (auto& child : children)
        child.reset();
}

// [SECTION] Tree

void Widget::adoptChild(std::unique_ptr<Widget> child, std::size_t index)
{
    assert(child && !child->m_parent);
    Widget* plain = child.get();
    m_children.insert(m_children.begin() + std::ptrdiff_t(std::min(index, m_children.size())), std::move(child));
    plain->setVisible(true);
    plain->setParent(this);
    relayout();
    invalidateFocusChain();
}

void Widget::addChildren(std::vector<std::unique_ptr<Widget>> children)
{
    for (auto& child : children) {
        if (!child)
            continue;
        assert(!child->m_parent);
        Widget* plain = child.get();
        m_children.push_back(std::move(child));
        plain->setVisible(true);
        plain->setParent(this);
    }
    invalidateFocusChain();
    relayout();
}

std::unique_ptr<Widget> Widget::takeChild(Widget* child)
{
    auto it = std::find_if(m_children.begin(), m_children.end(), [child](const auto& c) { return c.get() == child; });
    if (it == m_children.end())
        return {};
    if (m_pressedChild == child)
        abandonPress(); // the release will not find the child: whatever it pressed lets go now
    const bool hovered = m_hoveredChild == child;
    clearPointerLinksTo(child);
    if (hovered)
        child->abandonHover(); // no leave will come, wherever it goes: the next move there enters afresh
    if (m_window) {
        if (Widget* focus = m_window->focusWidget(); focus && child->containsInSubtree(focus))
            focus->setFocus(false);
        m_window->forgetWidget({}, child);
    }
    if (m_layout)
        m_layout->widgetRemoved(child);
    std::unique_ptr<Widget> owned = std::move(*it);
    m_children.erase(it);
    invalidateFocusChain();
    owned->setParent(nullptr);
    relayout();
    return owned;
}

void Widget::removeChild(Widget* child) { takeChild(child).reset(); }

void Widget::clearChildren()
{
    abandonPress();
    m_hoveredChild = nullptr;
    dropFocusFromSubtree(false);
    if (m_layout) {
        for (const auto& child : m_children)
            m_layout->widgetRemoved(child.get());
    }
    auto children = std::move(m_children);
    m_children.clear();
    for (auto& child : children)
        child.reset();
    invalidateFocusChain();
    relayout();
}

void Widget::setParent(Widget* parent)
{
    m_parent = parent;
    attachToWindow({ parent ? parent->m_window : nullptr, true });
}

void Widget::attachToWindow(const WindowAttach& attach)
{
    if (attach.setWindow)
        m_window = attach.window;
    if (m_parent) {
        m_windowPosition = m_parent->m_windowPosition + m_parent->childOrigin(*this);
        propagateWindow(attach);
        return;
    }
    if (m_window == this) {
        // A window's tree starts at its client area's corner, wherever the window is on the screen.
        m_windowPosition = {};
        if (attach.setWindow)
            propagateWindow(attach);
        return;
    }
    // A widget outside any child list: a popup or toast places itself in window
    // coordinates; a detached widget has none. Detaching reaches the whole subtree,
    // so no descendant keeps a window that may be destroyed before it.
    m_windowPosition = m_window ? m_geometry.topLeft() : Point {};
    propagateWindow(attach);
}

void Widget::propagateWindow(const WindowAttach& attach)
{
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->attachToWindow(attach);
}

void Widget::clearPointerLinksTo(const Widget* child)
{
    if (m_pressedChild == child)
        m_pressedChild = nullptr;
    if (m_hoveredChild == child)
        m_hoveredChild = nullptr;
}

bool Widget::containsInSubtree(const Widget* widget) const
{
    for (const Widget* w = widget; w; w = w->m_parent) {
        if (w == this)
            return true;
    }
    return false;
}

void Widget::dropFocusFromSubtree(bool includingSelf)
{
    if (!m_window)
        return;
    Widget* focus = m_window->focusWidget();
    if (!focus || (focus == this && !includingSelf))
        return;
    if (containsInSubtree(focus))
        focus->setFocus(false);
}

// [SECTION] Geometry

void Widget::setGeometry(const Rect& rect)
{
    if (rect == m_geometry)
        return;
    const Point oldPosition = m_geometry.topLeft();
    const Size oldSize = m_geometry.size();
    m_geometry = rect;
    if (rect.topLeft() != oldPosition) {
        attachToWindow({ m_window, false });
        PositionChangedEvent event(this, oldPosition, rect.topLeft());
        deliver(positionChanged, event, &Widget::positionChangedEvent);
    }
    if (rect.size() != oldSize) {
        abandonPress();
        relayout();
        SizeChangedEvent event(this, oldSize, rect.size());
        deliver(sizeChanged, event, &Widget::sizeChangedEvent);
    }
    if (rect.topLeft() == oldPosition)
        update(repaintedOnResize(oldSize));
    else
        update();
}

void Widget::setPosition(Point topLeft)
{
    setGeometry({ topLeft.x, topLeft.y, topLeft.x + width(), topLeft.y + height() });
}

bool Widget::resize(Size size) { return applySize(size, true); }

bool Widget::resizeDuringOwnPress(Size size) { return applySize(size, false); }

bool Widget::applySize(Size size, bool endOwnPress)
{
    const Size oldSize = m_geometry.size();
    if (size == oldSize)
        return false;
    m_geometry.right = m_geometry.left + size.width;
    m_geometry.bottom = m_geometry.top + size.height;
    // A press held by this widget itself has no pressed child, so keeping it ends nothing below.
    if (endOwnPress || !m_pressedSelf)
        abandonPress();
    relayout();
    SizeChangedEvent event(this, oldSize, size);
    deliver(sizeChanged, event, &Widget::sizeChangedEvent);
    return true;
}

void Widget::move(Point topLeft)
{
    const Point oldPosition = m_geometry.topLeft();
    if (topLeft == oldPosition)
        return;
    m_geometry = m_geometry.translated(topLeft - oldPosition);
    attachToWindow({ m_window, false });
    PositionChangedEvent event(this, oldPosition, topLeft);
    deliver(positionChanged, event, &Widget::positionChangedEvent);
}

void Widget::sizeChangedEvent(SizeChangedEvent& event) { update(repaintedOnResize(event.oldSize())); }

// [SECTION] Visibility, focus and repaint

void Widget::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (!visible) {
        if (m_parent && m_parent->m_pressedChild == this)
            m_parent->abandonPress();
        if (m_parent)
            m_parent->clearPointerLinksTo(this);
        abandonHover(); // no leave will come: the next move enters afresh
        // A hidden widget must not keep the keyboard: keys would go to something the
        // user can't see. A hidden window keeps its focus widget for when it shows again.
        if (m_window != this)
            dropFocusFromSubtree(true);
    }
    invalidateFocusChain();
    VisibilityChangedEvent event(this, visible);
    deliver(visibilityChanged, event, &Widget::visibilityChangedEvent);
    if (m_parent) {
        if (m_parent->m_layout)
            m_parent->relayout();
        m_parent->update();
    } else if (m_window && m_window != this) {
        // A widget in a window without a parent is in its popup layer: only its own area shows or hides.
        m_window->update(Rect::fromPointSize(m_windowPosition, m_geometry.size()));
    } else if (m_window) {
        m_window->update();
    }
}

void Widget::setFocus(bool focus)
{
    if (!m_window)
        return;
    if (focus) {
        for (const Widget* w = this; w && w != m_window; w = w->m_parent) {
            if (!w->m_visible)
                return;
        }
        Widget* previous = m_window->focusWidget();
        if (previous == this)
            return;
        if (previous)
            previous->setFocus(false);
        m_window->setFocusWidget({}, this);
    } else if (m_window->focusWidget() == this) {
        m_window->setFocusWidget({}, nullptr);
    }
    update();
}

bool Widget::hasFocus() const { return m_window && m_window->focusWidget() == this; }

bool Widget::isFocusable() const { return m_focusable.value_or(acceptsFocus()); }

void Widget::collectFocusChain(std::vector<Widget*>& chain)
{
    for (const auto& child : m_children) {
        if (!child->m_visible)
            continue;
        if (child->isFocusable())
            chain.push_back(child.get());
        child->collectFocusChain(chain);
    }
}

void Widget::invalidateFocusChain()
{
    if (m_window)
        m_window->markFocusChainStale();
}

void Widget::update(const std::optional<Rect>& rect)
{
    if (!m_window || !m_visible)
        return;
    const Rect inWindow = rect ? rect->translated(m_windowPosition).normalized()
                               : Rect::fromPointSize(m_windowPosition, m_geometry.size());
    m_window->update(inWindow);
}

// [SECTION] Rendering and layout

void Widget::render(gfx::Canvas* canvas, const Rect& dirty)
{
    if (!canvas)
        return;
    CanvasRestore restore(*canvas);
    canvas->translate(static_cast<float>(m_geometry.left), static_cast<float>(m_geometry.top));
    canvas->clipRect(toRectF(dirty), false);
    if (!isCoveredOpaquely(dirty))
        dispatchPaint(canvas, dirty);
    paintChildren(canvas, dirty);
    paintOverChildren(canvas, dirty);
}

bool Widget::isCoveredOpaquely(const Rect& rect) const
{
    for (const auto& child : m_children) {
        const Rect& area = child->m_geometry;
        const bool holdsRect = area.left <= rect.left && rect.right <= area.right && area.top <= rect.top
            && rect.bottom <= area.bottom;
        if (!child->m_visible || !holdsRect)
            continue;
        if (child->m_opaque)
            return true;
        // A child that moves its children (a scroll view) paints them elsewhere than their geometry says.
        if (childOrigin(*child) == area.topLeft() && child->isCoveredOpaquely(rect.translated(Point {} - area.topLeft())))
            return true;
    }
    return false;
}

void Widget::collectOpaqueAreas(const Rect& rect, Point offset, std::vector<Rect>& areas) const
{
    for (const auto& child : m_children) {
        const Rect& area = child->m_geometry;
        if (!child->m_visible || !area.intersects(rect))
            continue;
        if (child->m_opaque) {
            if (const Rect found = area.intersected(rect); !found.isEmpty())
                areas.push_back(found.translated(offset));
        } else if (childOrigin(*child) == area.topLeft()) { // as in isCoveredOpaquely
            child->collectOpaqueAreas(rect.intersected(area).translated(Point {} - area.topLeft()),
                offset + area.topLeft(), areas);
        }
    }
}

std::vector<Rect> Widget::opaqueAreasIn(const Rect& rect, std::size_t limit) const
{
    std::vector<Rect> areas;
    collectOpaqueAreas(rect, Point {}, areas);
    auto size = [](const Rect& r) { return std::int64_t(r.width()) * r.height(); };
    std::ranges::stable_sort(areas, std::greater {}, size);
    if (areas.size() > limit)
        areas.resize(limit);
    return areas;
}

void Widget::paintChildren(gfx::Canvas* canvas, const Rect& dirty)
{
    // By index: a paint handler may add children.
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        Widget* child = m_children[i].get();
        if (!child->m_visible)
            continue;
        const Rect& area = child->m_geometry;
        if (!dirty.meets(area))
            continue;
        child->render(canvas, dirty.intersected(area).translated(Point {} - area.topLeft()));
    }
}

void Widget::dispatchPaint(gfx::Canvas* canvas, const Rect& rect)
{
    PaintEvent event(this, canvas, rect);
    if (paintRequested.hasConnections())
        paintRequested.emit(event);
    if (!event.isAccepted())
        paint(canvas, rect);
}

void Widget::setLayout(std::unique_ptr<Layout> layout)
{
    auto previous = std::exchange(m_layout, std::move(layout));
    previous.reset();
    if (m_layout) {
        m_layout->setOwner(this);
        relayout();
    }
}

void Widget::relayout()
{
    if (m_layoutSuspended) {
        m_relayoutPending = true;
        return;
    }
    if (!m_layout || width() <= 0 || height() <= 0)
        return;
    auto& visible = m_layout->m_visibleChildren;
    visible.clear();
    for (const auto& child : m_children) {
        if (child->m_visible)
            visible.push_back(child.get());
    }
    m_layout->apply(localRect(), visible);
}

void Widget::setLayoutSuspended(bool suspended)
{
    if (suspended == m_layoutSuspended)
        return;
    m_layoutSuspended = suspended;
    if (!suspended && m_relayoutPending) {
        m_relayoutPending = false;
        relayout();
    }
}

// [SECTION] Hit testing, theme and context menu

Widget* Widget::childAt(Point point)
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        Widget* child = it->get();
        const Rect& area = child->m_geometry;
        if (!child->m_visible)
            continue;
        const bool overlapsUs = area.left < width() && area.right > 0 && area.top < height() && area.bottom > 0;
        if (overlapsUs && area.contains(point))
            return child;
    }
    return nullptr;
}

Point Widget::mapToChild(Point point, Widget* child) { return point - child->m_geometry.topLeft(); }

Widget* Widget::deepestChildAt(Point windowPoint)
{
    Point local = windowPoint - m_windowPosition;
    Widget* current = this;
    while (Widget* child = current->childAt(local)) {
        local = current->mapToChild(local, child);
        current = child;
    }
    return current;
}

void Widget::propagateThemeChanged()
{
    themeChanged();
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->propagateThemeChanged();
}

void Widget::setContextMenuPresenter(ContextMenuPresenter presenter) { s_contextMenuPresenter = presenter; }

void Widget::showContextMenu(Point windowPoint)
{
    if (!m_contextMenu || !m_window || !s_contextMenuPresenter)
        return;
    {
        GuardScope guard(*this);
        if (contextMenuAboutToShow.hasConnections())
            contextMenuAboutToShow.emit();
        if (guard.widgetDestroyed())
            return;
    }
    if (m_contextMenu && m_window)
        s_contextMenuPresenter(*this, *m_contextMenu, windowPoint);
}

// [SECTION] Input dispatch

void Widget::dispatchMousePress(Point point, MouseButton button, KeyModifier modifiers)
{
    // A button pressed again while it counts as held lost its release (outside the window,
    // to another program): the old press ends here, and this one is routed afresh.
    if ((m_heldButtons & buttonBit(button)) != 0)
        abandonPress();
    m_heldButtons |= buttonBit(button);
    if (Widget* child = m_pressedChild) {
        child->dispatchMousePress(mapToChild(point, child), button, modifiers);
        return;
    }
    // A widget that holds a press keeps the pointer: another button pressed now is its own too.
    if (Widget* child = m_pressedSelf ? nullptr : childAt(point)) {
        if (child->acceptsFocus())
            child->setFocus(true);
        m_pressedChild = child;
        child->dispatchMousePress(mapToChild(point, child), button, modifiers);
        return;
    }
    // The press is this widget's own. Pressing a container's empty background
    // clears the keyboard focus; pressing a leaf does not.
    if (!m_children.empty() && m_window) {
        if (Widget* focus = m_window->focusWidget())
            focus->setFocus(false);
    }
    m_pressedSelf = true;
    if (button == MouseButton::Left && m_dragEnabled) {
        m_dragArmed = true;
        m_dragStartPoint = point;
    }
    if (button == MouseButton::Right && m_contextMenu && m_window && s_contextMenuPresenter) {
        showContextMenu(point + m_windowPosition);
        return;
    }
    MouseButtonPressEvent event(this, point, modifiers, button);
    GuardScope guard(*this);
    if (mousePressed.hasConnections()) {
        mousePressed.emit(event);
        if (guard.widgetDestroyed())
            return; // a slot destroyed us: no handler on a dead widget
    }
    // A slot that hid this widget or moved it elsewhere abandoned the press: no release
    // will come to end what the handler would start (a button held down for good).
    if (!m_pressedSelf)
        return;
    if (!event.isAccepted())
        mousePressEvent(event);
}

void Widget::dispatchMouseRelease(Point point, MouseButton button, KeyModifier modifiers)
{
    // The press routing lasts until the last held button is up: another button's release
    // goes down the same road and ends nothing.
    m_heldButtons &= ~buttonBit(button);
    if (m_heldButtons != 0 && (m_pressedChild || m_pressedSelf)) {
        if (Widget* child = m_pressedChild) {
            child->dispatchMouseRelease(mapToChild(point, child), button, modifiers);
            return;
        }
        MouseButtonReleaseEvent event(this, point, modifiers, button);
        deliverGuarded(mouseReleased, event, &Widget::mouseReleaseEvent);
        return;
    }
    if (Widget* child = m_pressedChild) {
        m_pressedChild = nullptr; // the child's handlers see the press routing ended
        {
            GuardScope guard(*this);
            child->dispatchMouseRelease(mapToChild(point, child), button, modifiers);
            if (guard.widgetDestroyed())
                return;
        }
        // Hover resumes where the pointer is now. A destroyed child has already
        // cleared our hover link, so `child` is compared but never used then.
        Widget* under = localRect().contains(point) ? childAt(point) : nullptr;
        if (under == child)
            return;
        if (m_hoveredChild == child) {
            m_hoveredChild = nullptr;
            GuardScope guard(*this);
            child->dispatchMouseLeave(mapToChild(point, child));
            if (guard.widgetDestroyed())
                return;
            under = localRect().contains(point) ? childAt(point) : nullptr; // the leave may have changed the tree
        }
        if (under) {
            m_hoveredChild = under;
            under->dispatchMouseEnter(mapToChild(point, under));
        }
        return;
    }
    if (m_pressedSelf) {
        m_pressedSelf = false;
        m_dragArmed = false;
        if (localRect().contains(point)) {
            if (Widget* under = childAt(point)) {
                m_hoveredChild = under;
                GuardScope guard(*this);
                under->dispatchMouseEnter(mapToChild(point, under));
                if (guard.widgetDestroyed())
                    return;
            }
        }
    }
    MouseButtonReleaseEvent event(this, point, modifiers, button);
    deliverGuarded(mouseReleased, event, &Widget::mouseReleaseEvent);
}

void Widget::dispatchMouseMove(Point point)
{
    if (Widget* child = m_pressedChild) {
        // The pressed child has the pointer; only its own enter and leave are tracked.
        Widget* under = childAt(point);
        GuardScope guard(*this);
        if (under == child && m_hoveredChild != child) {
            m_hoveredChild = child;
            child->dispatchMouseEnter(mapToChild(point, child));
        } else if (under != child && m_hoveredChild == child) {
            m_hoveredChild = nullptr;
            child->dispatchMouseLeave(mapToChild(point, child));
        }
        if (guard.widgetDestroyed())
            return;
        if (Widget* pressed = m_pressedChild)
            pressed->dispatchMouseMove(mapToChild(point, pressed));
        return;
    }
    if (m_pressedSelf) {
        if (m_dragArmed) {
            if (isDragDistance(m_dragStartPoint, point) && startDrag(point) != DragOutcome::NotStarted)
                return;
        }
        MouseMoveEvent event(this, point);
        deliverGuarded(mouseMoved, event, &Widget::mouseMoveEvent);
        return;
    }
    Widget* under = childAt(point);
    if (under != m_hoveredChild) {
        if (Widget* previous = std::exchange(m_hoveredChild, nullptr)) {
            GuardScope guard(*this);
            previous->dispatchMouseLeave(mapToChild(point, previous));
            if (guard.widgetDestroyed())
                return;
            under = childAt(point); // the leave may have changed the tree
        }
        if (under) {
            m_hoveredChild = under;
            GuardScope guard(*this);
            under->dispatchMouseEnter(mapToChild(point, under));
            if (guard.widgetDestroyed())
                return;
        }
    }
    if (Widget* hovered = m_hoveredChild) { // cleared if the enter destroyed it
        hovered->dispatchMouseMove(mapToChild(point, hovered));
        return;
    }
    MouseMoveEvent event(this, point);
    deliverGuarded(mouseMoved, event, &Widget::mouseMoveEvent);
}

Widget::DragOutcome Widget::startDrag(Point point)
{
    m_dragArmed = false;
    if (!dragStarted.hasConnections())
        return DragOutcome::NotStarted;
    DragStartEvent event(this, point);
    {
        GuardScope guard(*this);
        dragStarted.emit(event);
        if (guard.widgetDestroyed())
            return DragOutcome::WidgetDestroyed;
    }
    if (event.data().isEmpty() || !m_window)
        return DragOutcome::NotStarted;
    endPressChainAbove();
    {
        // The drag takes the release: the press ends now.
        GuardScope guard(*this);
        abandonPress();
        if (guard.widgetDestroyed())
            return DragOutcome::WidgetDestroyed;
    }
    // Runs the platform's drag loop; this widget may be gone when it returns.
    m_window->startDrag(std::move(event.data()), event.allowedActions(), std::move(event.dragImage()));
    return DragOutcome::Started;
}

void Widget::endPressChainAbove()
{
    // The drag consumes the release of this press, so nothing else would end the
    // routing: without this the next press would follow the old chain down here.
    for (Widget* w = this; w->m_parent; w = w->m_parent) {
        w->m_parent->m_pressedChild = nullptr;
        w->m_parent->m_heldButtons = 0;
    }
}

void Widget::abandonPress()
{
    for (Widget* w = this; w;) {
        w->m_heldButtons = 0;
        w->m_dragArmed = false;
        Widget* next = std::exchange(w->m_pressedChild, nullptr);
        if (std::exchange(w->m_pressedSelf, false))
            w->pressAbandonedEvent();
        w = next;
    }
}

void Widget::abandonHover()
{
    for (Widget* w = this; w;) {
        Widget* next = std::exchange(w->m_hoveredChild, nullptr);
        w->hoverAbandonedEvent();
        w = next;
    }
}

void Widget::dispatchMouseEnter(Point point)
{
    MouseEnterEvent event(this, point);
    if (!deliverGuarded(mouseEntered, event, &Widget::mouseEnterEvent))
        return;
    if (Widget* under = childAt(point)) {
        m_hoveredChild = under;
        under->dispatchMouseEnter(mapToChild(point, under));
    }
}

void Widget::dispatchMouseLeave(Point point)
{
    if (Widget* hovered = std::exchange(m_hoveredChild, nullptr)) {
        GuardScope guard(*this);
        hovered->dispatchMouseLeave(mapToChild(point, hovered));
        if (guard.widgetDestroyed())
            return;
    }
    MouseLeaveEvent event(this, point);
    deliverGuarded(mouseLeft, event, &Widget::mouseLeaveEvent);
}

bool Widget::dispatchMouseWheel(Point point, double dx, double dy)
{
    if (Widget* child = m_pressedChild)
        return child->dispatchMouseWheel(mapToChild(point, child), dx, dy);
    if (Widget* under = childAt(point)) {
        GuardScope guard(*this);
        const bool handled = under->dispatchMouseWheel(mapToChild(point, under), dx, dy);
        if (guard.widgetDestroyed() || handled)
            return handled;
    }
    MouseWheelEvent event(this, point, dx, dy);
    deliverGuarded(wheelScrolled, event, &Widget::mouseWheelEvent);
    return event.isAccepted();
}

template<typename E>
bool Widget::dispatchKey(Key key, KeyModifier modifiers, const std::string& text, Signal<E&> Widget::*signal,
    void (Widget::*handler)(E&))
{
    for (Widget* w = this; w; w = w->m_parent) {
        E event(w, key, modifiers, text);
        // A handler that destroyed its widget (Escape closing a panel) has acted
        // on the key; its ancestors may be gone too, so stop here.
        if (!w->deliverGuarded(w->*signal, event, handler))
            return true;
        if (event.isAccepted())
            return true;
    }
    return false;
}

bool Widget::dispatchKeyPress(Key key, KeyModifier modifiers, const std::string& text)
{
    return dispatchKey<KeyPressEvent>(key, modifiers, text, &Widget::keyPressed, &Widget::keyPressEvent);
}

bool Widget::dispatchKeyRelease(Key key, KeyModifier modifiers, const std::string& text)
{
    return dispatchKey<KeyReleaseEvent>(key, modifiers, text, &Widget::keyReleased, &Widget::keyReleaseEvent);
}

// [SECTION] Drag-over delivery
// Guarded: a slot may destroy its widget (a row removed when a drag enters it),
// and the handler must then not run on it.

void Widget::deliverDragEnter(Passkey<DragTracker>, DragEnterEvent& event)
{
    deliverGuarded(dragEntered, event, &Widget::dragEnterEvent);
}

void Widget::deliverDragMove(Passkey<DragTracker>, DragMoveEvent& event)
{
    deliverGuarded(dragMoved, event, &Widget::dragMoveEvent);
}

void Widget::deliverDragLeave(Passkey<DragTracker>, DragLeaveEvent& event)
{
    deliverGuarded(dragLeft, event, &Widget::dragLeaveEvent);
}

void Widget::deliverDrop(Passkey<DragTracker>, DropEvent& event) { deliverGuarded(dropped, event, &Widget::dropEvent); }

} // namespace glimra::ui
