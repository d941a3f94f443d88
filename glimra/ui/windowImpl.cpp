/*
 * Gathers invalidated rectangles in client coordinates and turns them into frames on a surface
 * that is made late. Invalidating just adds to the dirty area; paintPending takes it and hands it
 * to renderFrame, which paints through the window's callback. A resize brings surface, rectangle
 * and dirty area up to date before it reports the new size.
 */
#include "glimra/ui/windowImpl.h"

#include "glimra/gfx/canvas.h"
#include "glimra/ui/applicationImpl.h"

namespace glimra::ui {

std::unique_ptr<Window::Impl> Window::Impl::create(Window& owner, const Rect& rect, const std::string& title,
    Callbacks callbacks)
{
    return Application::Impl::instance()->makeWindow(owner, rect, title, std::move(callbacks));
}

Window::Impl::Impl(Window& owner, const Rect& rect, std::string title, Callbacks callbacks)
    : m_owner(owner)
    , m_rect(rect)
    , m_title(std::move(title))
    , m_callbacks(std::move(callbacks))
{
}

Window::Impl::~Impl() = default;

void Window::Impl::invalidate(const std::optional<Rect>& rect)
{
    const Rect client { 0, 0, m_rect.width(), m_rect.height() };
    m_dirty.add(rect ? rect->intersected(client) : client);
}

void Window::Impl::paintPending()
{
    // Without a surface, or while hidden or minimized, the dirty area stays collected for a later
    // turn.
    if (m_dirty.isEmpty() || !m_surface || !isShown() || isMinimized())
        return;
    // Taken before painting, so that what a paint callback invalidates lands in the next frame
    // instead of being dropped.
    const std::vector<Rect> dirty = m_dirty.take();
    renderFrame(dirty);
}

void Window::Impl::renderFrame(std::span<const Rect> dirty)
{
    if (!m_surface)
        return;
    m_surface->beginFrame(dirty);
    struct End {
        Surface& surface;
        ~End() { surface.endFrame(); } // after every begun frame, also when painting throws
    } end { *m_surface };
    if (gfx::Canvas* canvas = m_surface->canvas()) {
        for (const Rect& area : dirty)
            m_callbacks.paint(*canvas, area);
    }
}

bool Window::Impl::handleResize(std::int32_t width, std::int32_t height)
{
    if (width == m_rect.width() && height == m_rect.height())
        return false;
    if (m_surface)
        m_surface->resize(width, height);
    // The top-left corner stays put: left 100 and width 800 give right 900.
    m_rect.right = m_rect.left + width;
    m_rect.bottom = m_rect.top + height;
    // The surface starts over at a new size: the next frame is whole.
    if (width > 0 && height > 0) {
        m_dirty.take();
        m_dirty.add({ 0, 0, width, height });
    }
    return m_callbacks.resized(Size { width, height });
}

bool Window::Impl::ensureSurface()
{
    if (m_surface)
        return false;
    m_surface = makeSurface(m_rect.size());
    invalidate(std::nullopt);
    return true;
}

} // namespace glimra::ui
