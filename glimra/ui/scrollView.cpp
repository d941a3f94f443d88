/*
 * Scrolls one content widget under a viewport by keeping two offsets and deriving the rest from
 * them. Limits, bar rectangles and thumb positions are computed anew on each call from the view's
 * size, the content extent and the style. Wheel, keys and ensureVisible() go through
 * applyOffsets(), track clicks and thumb drags through setScrollPosition(); both clamp the
 * offsets, place the content, emit scrolled and then repaint. Painting and mapToChild() add the
 * offsets to get from view to content coordinates, while childOrigin() subtracts them.
 */
#include "glimra/ui/scrollView.h"

#include "glimra/gfx/canvas.h"
#include "glimra/ui/canvasSupport.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/scrollViewStyle.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/theme.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace glimra::ui {

namespace {

/** `from` moved by a wheel delta in steps; a delta of any size (a synthetic event) stays in range. */
int scrolledBy(int from, double delta, int step)
{
    // The sum is taken in double, so it cannot overflow int. Truncation goes toward zero: with a
    // step of 40, a delta of 0.51 (20.4) moves by 20 and one of -0.51 by -20.
    const double target = double(from) + std::trunc(delta * step);
    // NaN would pass through std::clamp unchanged, and converting it to int is undefined, so such
    // a delta leaves the offset as it was.
    if (std::isnan(target))
        return from;
    return int(std::clamp(target, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
// Without a style the bars are not painted, but they still take this much room from the viewport
// and still answer the mouse.
constexpr int unstyledThickness = 8;
constexpr float unstyledMinThumbLength = 20;

// The four chord modifiers; the lock keys never stop a page key.
bool holdsChordModifier(KeyModifier modifiers)
{
    return (modifiers & (KeyModifier::Shift | KeyModifier::Control | KeyModifier::Alt | KeyModifier::Meta))
        != KeyModifier::None;
}
} // namespace

ScrollView::ScrollView()
    : ScrollView(Rect {})
{
}

ScrollView::ScrollView(const Rect& geometry)
    : Control(geometry)
    , m_style(currentTheme()->scrollViewStyle())
{
}

ScrollView::ScrollView(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : ScrollView(Rect::fromXYWH(x, y, width, height))
{
}

ScrollView::~ScrollView()
{
    m_style.reset();
    m_content.reset(); // while this is still a scroll view: the content unlinks itself from us
}

// [SECTION] Content

void ScrollView::setContent(std::unique_ptr<Widget> content)
{
    // The new content is already in m_content while the old one is destroyed, so anything that
    // destruction calls back into sees the new content and not a dying one.
    auto previous = std::exchange(m_content, std::move(content));
    previous.reset();
    if (m_content) {
        m_content->setVisible(true);
        m_content->setParent(this);
    }
    // The new content may be smaller, so the offsets are brought into its range before the content
    // is placed by them.
    clampScroll();
    layoutContent();
    invalidateFocusChain();
    update();
}

void ScrollView::setContentSize(std::optional<Size> size)
{
    if (size == m_contentSizeOverride)
        return;
    // Setting or dropping the size repaints all: the size the content
    // had before came from its geometry, which may have changed already.
    const bool hadSize = m_contentSizeOverride.has_value();
    // Both the extent and the viewport depend on the override, so they are measured before it
    // changes and compared with the values after it.
    const Size oldSize = contentSize();
    const Rect oldViewport = viewportRect();
    m_contentSizeOverride = size;
    const int oldX = m_scrollX;
    const int oldY = m_scrollY;
    clampScroll();
    const bool scrolled = oldX != m_scrollX || oldY != m_scrollY;
    if (scrolled)
        layoutContent();
    const Size newSize = contentSize();
    // Growth means that neither side shrank: from 100 x 500 to 100 x 800 counts, to 120 x 400 does
    // not and repaints everything. A changed viewport also repaints everything, because a bar has
    // then appeared or gone.
    const bool grew = newSize.width >= oldSize.width && newSize.height >= oldSize.height;
    if (!hadSize || !size || scrolled || !grew || viewportRect() != oldViewport) {
        update();
        return;
    }
    // Content that grew in place, as a history streams in: what the viewport
    // shows stays (the content repaints what it adds), only the thumbs of the
    // grown sides move.
    if (newSize.height != oldSize.height && needsVerticalScrollbar())
        update(verticalScrollbarRect());
    if (newSize.width != oldSize.width && needsHorizontalScrollbar())
        update(horizontalScrollbarRect());
}

Size ScrollView::contentSize() const
{
    if (m_contentSizeOverride)
        return *m_contentSizeOverride;
    if (!m_content)
        return {};
    return { m_content->geometry().right, m_content->geometry().bottom };
}

// [SECTION] Geometry

int ScrollView::barThickness() const { return m_style ? static_cast<int>(m_style->thickness) : unstyledThickness; }

float ScrollView::minThumbLength() const { return m_style ? m_style->minThumbLength : unstyledMinThumbLength; }

// Compares with the whole height and not with the viewport, because viewportRect() itself asks
// this question and the two would call each other without end.
bool ScrollView::needsVerticalScrollbar() const { return height() < contentSize().height; }

bool ScrollView::needsHorizontalScrollbar() const { return width() < contentSize().width; }

// Each bar that is needed takes its thickness off one side: a 200 x 100 view with an 8 pixel
// vertical bar alone has a viewport of 192 x 100.
Rect ScrollView::viewportRect() const
{
    const int t = barThickness();
    return Rect { 0, 0, width() - (needsVerticalScrollbar() ? t : 0), height() - (needsHorizontalScrollbar() ? t : 0) }
        .normalized();
}

// Content smaller than the viewport gives 0, not a negative limit; std::clamp in clampScroll()
// needs an upper bound that is not below its lower bound of 0.
int ScrollView::maxScrollX() const { return std::max(0, contentSize().width - viewportRect().width()); }

int ScrollView::maxScrollY() const { return std::max(0, contentSize().height - viewportRect().height()); }

// When both bars show, each stops short of the corner they would share, so their rectangles do not
// overlap and a point hits at most one of them.
Rect ScrollView::verticalScrollbarRect() const
{
    const int t = barThickness();
    return { width() - t, 0, width(), height() - (needsHorizontalScrollbar() ? t : 0) };
}

Rect ScrollView::horizontalScrollbarRect() const
{
    const int t = barThickness();
    return { 0, height() - t, width() - (needsVerticalScrollbar() ? t : 0), height() };
}

// The thumb takes the share of the bar that the viewport takes of the content, but no less than
// minLength. For a bar and viewport of 200, content of 1000 gives 40, while content of 10000 gives
// 4, raised to a minimum of 20. The test for an empty extent avoids a division by zero.
float ScrollView::thumbLength(float barLength, int viewportExtent, int contentExtent, float minLength)
{
    if (contentExtent <= 0)
        return barLength;
    return std::max(float(viewportExtent) / float(contentExtent) * barLength, minLength);
}

// The thumb travels over the bar less its own length, so it touches the far end exactly at
// maxScroll. With a bar of 200, a thumb of 40 and a scroll of 400 out of 800, the offset is 80.
float ScrollView::thumbOffset(float barLength, float length, int scroll, int maxScroll)
{
    if (maxScroll == 0)
        return 0;
    return float(scroll) / float(maxScroll) * (barLength - length);
}

float ScrollView::verticalThumbLength() const
{
    return thumbLength(float(verticalScrollbarRect().height()), viewportRect().height(), contentSize().height,
        minThumbLength());
}

float ScrollView::verticalThumbOffset() const
{
    return thumbOffset(float(verticalScrollbarRect().height()), verticalThumbLength(), m_scrollY, maxScrollY());
}

float ScrollView::horizontalThumbLength() const
{
    return thumbLength(float(horizontalScrollbarRect().width()), viewportRect().width(), contentSize().width,
        minThumbLength());
}

float ScrollView::horizontalThumbOffset() const
{
    return thumbOffset(float(horizontalScrollbarRect().width()), horizontalThumbLength(), m_scrollX, maxScrollX());
}

bool ScrollView::hitVerticalScrollbar(Point point) const
{
    return needsVerticalScrollbar() && verticalScrollbarRect().contains(point);
}

bool ScrollView::hitHorizontalScrollbar(Point point) const
{
    return needsHorizontalScrollbar() && horizontalScrollbarRect().contains(point);
}

bool ScrollView::hitVerticalThumb(Point point) const
{
    if (!hitVerticalScrollbar(point))
        return false;
    const float along = float(point.y - verticalScrollbarRect().top);
    const float offset = verticalThumbOffset();
    // The range is half open: a thumb at 80 with length 40 takes 80 to 119, and 120 already
    // belongs to the track, where a press pages instead of dragging.
    return offset <= along && along < offset + verticalThumbLength();
}

bool ScrollView::hitHorizontalThumb(Point point) const
{
    if (!hitHorizontalScrollbar(point))
        return false;
    const float along = float(point.x - horizontalScrollbarRect().left);
    const float offset = horizontalThumbOffset();
    return offset <= along && along < offset + horizontalThumbLength();
}

// [SECTION] Scrolling

void ScrollView::clampScroll()
{
    // The limits follow the view's size, the content extent and the bars, so this has to run after
    // a change to the offsets or the extent, and before layoutContent(), which places the content
    // by the offsets.
    m_scrollX = std::clamp(m_scrollX, 0, maxScrollX());
    m_scrollY = std::clamp(m_scrollY, 0, maxScrollY());
}

void ScrollView::layoutContent()
{
    if (m_content)
        m_content->attachToWindow({ window(), false }); // childOrigin places it at the offsets
}

void ScrollView::setScrollX(int x) { setScrollPosition(x, m_scrollY); }

void ScrollView::setScrollY(int y) { setScrollPosition(m_scrollX, y); }

void ScrollView::setScrollPosition(int x, int y)
{
    // Tests the request before clamping, whereas applyOffsets() tests the result after it. With
    // the offset at its limit of 300, a request for 340 ends at 300 again but still emits and
    // repaints here; applyOffsets() would return false and emit nothing.
    if (x == m_scrollX && y == m_scrollY)
        return;
    m_scrollX = x;
    m_scrollY = y;
    clampScroll();
    layoutContent();
    // A slot connected to scrolled may destroy this view, so the guard is asked before a member is
    // used again.
    GuardScope guard(*this);
    scrolled.emit(m_scrollX, m_scrollY);
    if (!guard.widgetDestroyed())
        update();
}

bool ScrollView::applyOffsets(int x, int y)
{
    const int oldX = m_scrollX;
    const int oldY = m_scrollY;
    m_scrollX = x;
    m_scrollY = y;
    clampScroll();
    if (m_scrollX == oldX && m_scrollY == oldY)
        return false;
    layoutContent();
    GuardScope guard(*this);
    scrolled.emit(m_scrollX, m_scrollY);
    if (!guard.widgetDestroyed())
        update();
    // Reads no member, since the view may be gone by now; the caller needs its own guard before it
    // touches the view.
    return true;
}

// Each axis is settled on its own, and a rectangle already in view changes nothing. With a
// viewport height of 100 and an offset of 50, rows 180 to 200 give an offset of 100, and rows 20
// to 40 give 20.
void ScrollView::ensureVisible(const Rect& rect)
{
    const Rect viewport = viewportRect();
    int x = m_scrollX;
    int y = m_scrollY;
    if (rect.left < x)
        x = rect.left;
    else if (x + viewport.width() < rect.right)
        x = rect.right - viewport.width();
    if (rect.top < y)
        y = rect.top;
    else if (y + viewport.height() < rect.bottom)
        y = rect.bottom - viewport.height();
    applyOffsets(x, y);
}

// [SECTION] Focus and style

void ScrollView::setStyle(std::shared_ptr<ScrollViewStyle> style)
{
    m_style = std::move(style);
    update();
}

bool ScrollView::acceptsFocus() const
{
    if (!m_takesFocus)
        return false;
    // Content that takes the focus itself goes first; the view takes it only when it is empty or
    // its content does not want it.
    return !m_content || !m_content->acceptsFocus();
}

bool ScrollView::isFocusable() const
{
    // Stricter than acceptsFocus(): when everything fits there is no bar and nothing for the keys
    // to scroll, so the view is no focus stop.
    return acceptsFocus() && (needsVerticalScrollbar() || needsHorizontalScrollbar());
}

void ScrollView::collectFocusChain(std::vector<Widget*>& chain)
{
    // The base call does not reach the content, which is not in the children list, so it is added
    // here: first the content itself, then what lies inside it.
    Widget::collectFocusChain(chain);
    if (!m_content || !m_content->isVisible())
        return;
    if (m_content->isFocusable())
        chain.push_back(m_content.get());
    m_content->collectFocusChain(chain);
}

void ScrollView::propagateWindow(const WindowAttach& attach)
{
    Widget::propagateWindow(attach);
    if (m_content)
        m_content->attachToWindow(attach);
}

void ScrollView::themeChanged() { m_style = currentTheme()->scrollViewStyle(); }

Widget* ScrollView::childAt(Point point)
{
    if (hitVerticalScrollbar(point) || hitHorizontalScrollbar(point))
        return nullptr;
    if (!m_content || !m_content->isVisible())
        return nullptr;
    // The viewport leaves out both bars and also the corner between them, so a point in that
    // corner finds no child although it hits neither bar.
    return viewportRect().contains(point) ? m_content.get() : nullptr;
}

Point ScrollView::mapToChild(Point point, Widget* child)
{
    // With content at the origin and a vertical offset of 300, a point at y = 20 in the view is y
    // = 320 in the content. childOrigin() must stay the inverse of this, or painting and hit
    // testing would disagree.
    return point - child->geometry().topLeft() + Point { m_scrollX, m_scrollY };
}

Point ScrollView::childOrigin(const Widget& child) const
{
    if (&child == m_content.get())
        return child.geometry().topLeft() - Point { m_scrollX, m_scrollY };
    return Widget::childOrigin(child);
}

// [SECTION] Painting

void ScrollView::collectOpaqueAreas(const Rect& rect, Point offset, std::vector<Rect>& areas) const
{
    Widget::collectOpaqueAreas(rect, offset, areas);
    // Content that lies under the bars or outside the viewport is not shown, so it must not be
    // reported as covering anything.
    const Rect shown = rect.intersected(viewportRect());
    if (!m_content || !m_content->isVisible() || shown.isEmpty())
        return;
    // As paint places it: the content's coordinates less the scroll position.
    const Point scroll { m_scrollX, m_scrollY };
    const Rect inContent = shown.translated(scroll);
    const Rect& area = m_content->geometry();
    // Opaque content covers its whole geometry, so its visible part is reported in one piece and
    // the widgets inside it need not be asked.
    if (m_content->isOpaque()) {
        if (const Rect found = area.intersected(inContent); !found.isEmpty())
            areas.push_back(found.translated(offset - scroll));
        return;
    }
    // The content works in its own coordinates, so the rectangle is moved there and the offset
    // carries the way back: with a vertical scroll of 300 and content at the origin, an area at y
    // = 320 is reported at y = 20 plus the caller's offset.
    if (area.intersects(inContent))
        m_content->collectOpaqueAreas(inContent.intersected(area).translated(Point {} - area.topLeft()),
            offset - scroll + area.topLeft(), areas);
}

void ScrollView::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    // A dirty scrollbar alone leaves the content unpainted: nothing of it shows there.
    const Rect viewport = viewportRect();
    if (m_content && m_content->isVisible() && dirty.intersects(viewport)) {
        const Rect inContent = dirty.intersected(viewport).translated({ m_scrollX, m_scrollY }).normalized();
        const Rect& area = m_content->geometry();
        if (inContent.meets(area)) {
            // The clip is set before the translation, so it is given in view coordinates. Both are
            // undone when this scope ends, which the bars below rely on, as they are drawn
            // unscrolled.
            CanvasRestore restore(*canvas);
            canvas->clipRect(toRectF({ 0, 0, viewport.width(), viewport.height() }), false);
            canvas->translate(float(-m_scrollX), float(-m_scrollY));
            m_content->render(canvas, inContent.intersected(area).translated(Point {} - area.topLeft()));
        }
    }
    if (!m_style)
        return;
    if (needsVerticalScrollbar()) {
        m_style->paintVerticalScrollbar(canvas, verticalScrollbarRect(), verticalThumbOffset(), verticalThumbLength(),
            m_verticalThumbHovered, m_dragAxis == DragAxis::Vertical);
    }
    if (needsHorizontalScrollbar()) {
        m_style->paintHorizontalScrollbar(canvas, horizontalScrollbarRect(), horizontalThumbOffset(),
            horizontalThumbLength(), m_horizontalThumbHovered, m_dragAxis == DragAxis::Horizontal);
    }
    if (hasFocus())
        styleSupport::drawFocusRing(*canvas, toRectF(localRect()), 0, m_style->focusRing);
}

// [SECTION] Input

void ScrollView::mousePressEvent(MouseButtonPressEvent& event)
{
    if (event.button() != MouseButton::Left)
        return;
    const Point p = event.position();
    if (hitVerticalScrollbar(p)) {
        if (hitVerticalThumb(p)) {
            m_dragAxis = DragAxis::Vertical;
            // The drag keeps its starting offset and pointer position, and each move is computed
            // from these, so rounding errors do not add up from one move to the next.
            m_dragStartScroll = m_scrollY;
            m_dragStartPosition = p.y;
            update();
        } else if (verticalThumbOffset() > float(p.y - verticalScrollbarRect().top)) {
            // A press on the track before the thumb goes back by one viewport and a press after it
            // goes forward by one; setScrollY() clamps the result.
            setScrollY(m_scrollY - viewportRect().height());
        } else {
            setScrollY(m_scrollY + viewportRect().height());
        }
        event.accept();
        return;
    }
    if (hitHorizontalScrollbar(p)) {
        if (hitHorizontalThumb(p)) {
            m_dragAxis = DragAxis::Horizontal;
            m_dragStartScroll = m_scrollX;
            m_dragStartPosition = p.x;
            update();
        } else if (horizontalThumbOffset() > float(p.x - horizontalScrollbarRect().left)) {
            setScrollX(m_scrollX - viewportRect().width());
        } else {
            setScrollX(m_scrollX + viewportRect().width());
        }
        event.accept();
    }
}

void ScrollView::mouseMoveEvent(MouseMoveEvent& event)
{
    const Point p = event.position();
    if (m_dragAxis == DragAxis::Vertical) {
        // Pointer pixels are scaled by the limit over the thumb's free travel. With a bar of 200,
        // a thumb of 40 and a limit of 800, the travel is 160, and a drag of 16 pixels scrolls by
        // 80.
        const float travel = float(verticalScrollbarRect().height()) - verticalThumbLength();
        const int limit = maxScrollY();
        // A short bar can be filled by a thumb of minimum length; the travel is then zero or
        // negative and there is nothing to divide by.
        if (limit != 0 && travel > 0)
            setScrollY(int(std::trunc(float(limit) * (float(p.y - m_dragStartPosition) / travel))) + m_dragStartScroll);
        event.accept();
        return;
    }
    if (m_dragAxis == DragAxis::Horizontal) {
        const float travel = float(horizontalScrollbarRect().width()) - horizontalThumbLength();
        const int limit = maxScrollX();
        if (limit != 0 && travel > 0)
            setScrollX(int(std::trunc(float(limit) * (float(p.x - m_dragStartPosition) / travel))) + m_dragStartScroll);
        event.accept();
        return;
    }
    // Reached only when no drag is on, so the hover flags stay as they were while a thumb is held.
    const bool vertical = hitVerticalThumb(p);
    const bool horizontal = hitHorizontalThumb(p);
    if (vertical != m_verticalThumbHovered || horizontal != m_horizontalThumbHovered) {
        m_verticalThumbHovered = vertical;
        m_horizontalThumbHovered = horizontal;
        update();
    }
}

void ScrollView::mouseReleaseEvent(MouseButtonReleaseEvent& event)
{
    // Releasing another button does not end the drag, just as pressing one does not start it.
    if (event.button() != MouseButton::Left || m_dragAxis == DragAxis::None)
        return;
    m_dragAxis = DragAxis::None;
    // Once the thumb is let go, the focus passes to content that wants it, so the keys work there.
    if (m_content && m_content->acceptsFocus())
        m_content->setFocus(true);
    update();
    event.accept();
}

void ScrollView::pressAbandonedEvent()
{
    // Without this a later move with no button held would go on dragging the thumb.
    if (m_dragAxis == DragAxis::None)
        return;
    m_dragAxis = DragAxis::None;
    update();
}

void ScrollView::hoverAbandonedEvent() { clearThumbHover(); }

void ScrollView::mouseLeaveEvent(MouseLeaveEvent&) { clearThumbHover(); }

void ScrollView::clearThumbHover()
{
    if (!m_verticalThumbHovered && !m_horizontalThumbHovered)
        return;
    m_verticalThumbHovered = false;
    m_horizontalThumbHovered = false;
    update();
}

void ScrollView::mouseWheelEvent(MouseWheelEvent& event)
{
    const int y = scrolledBy(m_scrollY, event.deltaY(), m_scrollStep);
    const int x = scrolledBy(m_scrollX, event.deltaX(), m_scrollStep);
    // Set up before applyOffsets(), because the signal it emits may already destroy the view.
    GuardScope guard(*this);
    if (!applyOffsets(x, y))
        return; // at the limit: the enclosing widgets may scroll
    event.accept();
    if (!guard.widgetDestroyed())
        dispatchMouseMove(event.position()); // hover follows the content under the pointer
}

void ScrollView::keyPressEvent(KeyPressEvent& event)
{
    // The cases below may leave the range; applyOffsets() clamps the result, so PageUp near the
    // top simply ends at 0.
    int x = m_scrollX;
    int y = m_scrollY;
    switch (event.key()) {
    case Key::Left: x -= m_scrollStep; break;
    case Key::Right: x += m_scrollStep; break;
    case Key::Up: y -= m_scrollStep; break;
    case Key::Down: y += m_scrollStep; break;
    case Key::Home: y = 0; break;
    case Key::End: y = maxScrollY(); break;
    case Key::PageUp:
    case Key::PageDown:
        if (holdsChordModifier(event.modifiers()))
            return;
        y += (event.key() == Key::PageUp ? -1 : 1) * viewportRect().height();
        break;
    default: return;
    }
    // Unlike the wheel, a key counts as handled even when the view is at its limit and nothing
    // moves.
    event.accept();
    applyOffsets(x, y);
}

} // namespace glimra::ui
