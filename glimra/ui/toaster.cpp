#include "glimra/ui/toaster.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/messageBox.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toastStyle.h"
#include "glimra/ui/window.h"

#include <algorithm>
#include <chrono>

namespace glimra::ui {

namespace {
constexpr std::chrono::milliseconds tickInterval { 33 };
} // namespace

Toaster::Toaster(Window& window)
    : m_window(window)
{
    m_timerConnection = m_timer.onExpired().connect([this] { tick(); });
}

Toaster::~Toaster()
{
    m_pressedToast = nullptr;
    m_hoveredToast = nullptr;
    m_toasts.clear();
    m_timerConnection.disconnect();
    m_timer.stop();
}

std::uint64_t Toaster::show(ToastOptions&& options)
{
    const std::uint64_t id = m_nextId++;
    m_toasts.push_back(std::make_unique<Toast>(m_window, id, std::move(options)));
    layoutToasts();
    startTimerIfNeeded();
    return id;
}

void Toaster::dismiss(std::uint64_t id)
{
    removeToast(id);
    layoutToasts();
}

void Toaster::clear()
{
    for (const auto& toast : m_toasts)
        m_window.update(toast->geometry());
    m_pressedToast = nullptr;
    m_hoveredToast = nullptr;
    auto doomed = std::move(m_toasts);
    m_toasts.clear();
    doomed.clear();
    m_timer.stop();
}

void Toaster::setCorner(int corner)
{
    if (corner == m_corner)
        return;
    m_corner = corner;
    layoutToasts();
}

namespace {

// What of a widget shows: its rectangle clipped by each ancestor's (a scrolled-away row shows nothing).
Rect shownArea(const Widget& widget, const Window& window)
{
    Rect area = Rect::fromPointSize(widget.windowPosition(), widget.size());
    for (const Widget* up = widget.parent(); up && up != &window; up = up->parent())
        area = area.intersected(Rect::fromPointSize(up->windowPosition(), up->size()));
    return area.intersected({ 0, 0, window.width(), window.height() });
}

} // namespace

std::vector<Rect> Toaster::controlAreas(int stackHeight) const
{
    std::vector<Rect> areas;
    for (const Widget* control : m_window.focusChain()) {
        if (control->height() > stackHeight)
            continue; // a list, tree or table: the toast hides a few of its rows, which scroll
        if (const Rect area = shownArea(*control, m_window); !area.isEmpty())
            areas.push_back(area);
    }
    return areas;
}

std::optional<int> Toaster::clearEdge(int stackHeight, const ToastStyle& style) const
{
    const bool left = m_corner == BottomLeft || m_corner == TopLeft;
    const bool bottom = m_corner == BottomRight || m_corner == BottomLeft;
    const int margin = int(style.margin);
    const int x = left ? margin : m_window.width() - margin - int(style.width);
    const int corner = bottom ? m_window.height() - margin : margin;
    const auto areas = controlAreas(stackHeight);
    for (int edge = corner;;) {
        const Rect stack = bottom ? Rect { x, edge - stackHeight, x + int(style.width), edge }
                                  : Rect { x, edge, x + int(style.width), edge + stackHeight };
        if (stack.top < margin || stack.bottom > m_window.height() - margin)
            return std::nullopt;
        int next = edge;
        for (const Rect& area : areas) {
            if (area.intersects(stack))
                next = bottom ? std::min(next, area.top - margin) : std::max(next, area.bottom + margin);
        }
        if (next == edge)
            return edge;
        edge = next;
    }
}

int Toaster::stackHeight(std::size_t firstShown, const ToastStyle& style) const
{
    int height = 0;
    for (std::size_t i = firstShown; i < m_toasts.size(); ++i)
        height += m_toasts[i]->height();
    return height + int(style.spacing * float(m_toasts.size() - firstShown - 1));
}

void Toaster::layoutToasts()
{
    if (m_toasts.empty())
        return;
    const auto style = currentTheme()->toastStyle();
    if (!style)
        return;
    const bool left = m_corner == BottomLeft || m_corner == TopLeft;
    const bool bottom = m_corner == BottomRight || m_corner == BottomLeft;
    const float x = left ? style->margin : float(m_window.width()) - style->margin - style->width;
    // As many of the newest toasts as a clear place takes; the older ones wait
    // for room. When not even the newest has one, it shows in the corner.
    std::size_t firstShown = m_toasts.size() - 1;
    std::optional<int> edge;
    for (std::size_t first = 0; first < m_toasts.size(); ++first) {
        if ((edge = clearEdge(stackHeight(first, *style), *style))) {
            firstShown = first;
            break;
        }
    }
    const int margin = int(style->margin);
    float y = float(edge.value_or(bottom ? m_window.height() - margin : margin));
    for (std::size_t i = 0; i < m_toasts.size(); ++i) {
        Toast& toast = *m_toasts[i];
        const Rect old = toast.isVisible() ? toast.geometry() : Rect {};
        toast.setVisible(i >= firstShown);
        toast.setHiddenCount(i == firstShown ? int(firstShown) : 0);
        if (i < firstShown) {
            if (!old.isEmpty())
                m_window.update(old);
            if (m_hoveredToast == &toast)
                m_hoveredToast = nullptr;
            continue;
        }
        const float h = float(toast.height());
        toast.moveTo({ int(x), int(bottom ? y - h : y) });
        if (old != toast.geometry()) {
            if (!old.isEmpty())
                m_window.update(old);
            m_window.update(toast.geometry());
        }
        y += bottom ? -(h + style->spacing) : h + style->spacing;
    }
}

void Toaster::removeToast(std::uint64_t id)
{
    auto it = std::find_if(m_toasts.begin(), m_toasts.end(), [id](const auto& t) { return t->id() == id; });
    if (it == m_toasts.end())
        return;
    if (m_pressedToast == it->get())
        m_pressedToast = nullptr;
    if (m_hoveredToast == it->get())
        m_hoveredToast = nullptr;
    m_window.update((*it)->geometry());
    auto doomed = std::move(*it);
    m_toasts.erase(it);
}

void Toaster::startTimerIfNeeded()
{
    // Every toast needs the tick: it expires, or it follows the controls below.
    if (m_toasts.empty())
        return;
    m_timer.stop(); // restarting: showing a toast restarts the tick phase
    m_timer.setExpirationInterval(tickInterval);
}

void Toaster::tick()
{
    std::vector<std::uint64_t> expired;
    for (const auto& toast : m_toasts) {
        if (toast->isExpired())
            expired.push_back(toast->id());
        else if (toast->hasDuration())
            toast->update(); // its remaining-time bar moves
    }
    for (std::uint64_t id : expired)
        removeToast(id);
    layoutToasts(); // also when the page below changed its controls
    if (m_toasts.empty())
        m_timer.stop();
}

// [SECTION] Painting and input

void Toaster::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    // By index: painting must not change the list, but stay safe if it does.
    for (std::size_t i = 0; i < m_toasts.size(); ++i) {
        Toast* toast = m_toasts[i].get();
        const Rect& area = toast->geometry();
        if (!toast->isVisible() || !dirty.meets(area)) // touching edges count
            continue;
        toast->render(canvas, dirty.intersected(area).translated(Point {} - area.topLeft()));
    }
}

Toast* Toaster::toastAt(Point point, Point& local) const
{
    for (auto it = m_toasts.rbegin(); it != m_toasts.rend(); ++it) {
        if ((*it)->isVisible() && (*it)->geometry().contains(point)) {
            local = point - (*it)->geometry().topLeft();
            return it->get();
        }
    }
    return nullptr;
}

bool Toaster::contains(Point point) const
{
    return std::any_of(m_toasts.begin(), m_toasts.end(),
        [point](const auto& t) { return t->isVisible() && t->geometry().contains(point); });
}

bool Toaster::mousePress(Point point, MouseButton button, KeyModifier)
{
    Point local;
    Toast* toast = toastAt(point, local);
    if (!toast)
        return false;
    if (m_pressedToast)
        return true; // another button while one is held on a toast
    m_pressedToast = toast;
    m_pressedButton = button;
    m_pressedPart = toast->hitsCloseButton(local) ? -1 : toast->actionAt(local);
    return true;
}

bool Toaster::mouseRelease(Point point, MouseButton button, KeyModifier)
{
    // Only the release of the button pressed on a toast is the toaster's: another one may end a press in the window.
    if (!m_pressedToast || button != m_pressedButton)
        return false;
    Toast* pressed = std::exchange(m_pressedToast, nullptr);
    const int part = std::exchange(m_pressedPart, -2);
    Point local;
    if (toastAt(point, local) != pressed)
        return true;
    if (part == -1) {
        if (pressed->hitsCloseButton(local))
            dismiss(pressed->id());
        return true;
    }
    if (part < 0 || pressed->actionAt(local) != part)
        return true;
    const std::uint64_t id = pressed->id();
    if (part == pressed->moreButtonIndex()) {
        showWhole(*pressed);
        return true;
    }
    // A copy: the callback may clear the toaster and with it this toast.
    const auto callback = std::size_t(part) < pressed->actions().size() ? pressed->actions()[std::size_t(part)].callback
                                                                        : std::function<void()> {};
    if (callback)
        callback();
    dismiss(id); // by id: nothing when the callback already removed it
    return true;
}

void Toaster::showWhole(const Toast& toast)
{
    // Copies: the toast may expire, and the window's toaster clear, while the box is up.
    const std::uint64_t id = toast.id();
    const std::string title = toast.title();
    const std::string message = toast.message();
    dismiss(id);
    MessageBox::showModal(&m_window, title, message, MessageBox::Buttons::Ok);
}

bool Toaster::mouseMove(Point point)
{
    Point local;
    Toast* toast = toastAt(point, local);
    if (m_hoveredToast && m_hoveredToast != toast) {
        m_hoveredToast->setCloseHovered(false);
        m_hoveredToast->setHoveredAction(-1);
    }
    m_hoveredToast = toast;
    if (toast) {
        toast->setCloseHovered(toast->hitsCloseButton(local));
        toast->setHoveredAction(toast->actionAt(local));
    }
    return toast != nullptr;
}

} // namespace glimra::ui
