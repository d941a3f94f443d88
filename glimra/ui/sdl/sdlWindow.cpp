#include "glimra/ui/sdl/sdlWindow.h"

#include "glimra/ui/dragSession.h"
#include "glimra/ui/errorCode.h"
#include "glimra/ui/rasterSurface.h"
#include "glimra/ui/sdl/sdlInput.h"
#include "glimra/ui/sdl/sdlPlatform.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

namespace glimra::ui::sdl {

namespace {

// Shows the frames of its window on the SDL window surface.
class SdlSurface final : public RasterSurface {
public:
    SdlSurface(SdlWindow& window, Size size)
        : RasterSurface(size)
        , m_window(window)
    {
    }

protected:
    void present(std::span<const Rect> dirty) override { m_window.presentAreas(dirty); }

private:
    SdlWindow& m_window;
};

bool isXrgbLayout(Uint32 format)
{
    // Our pixels are 32-bit ARGB in native order; these formats take them as they are.
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}

} // namespace

SdlWindow::SdlWindow(SdlPlatform& platform, Window& owner, const Rect& rect, std::string title, Callbacks callbacks)
    : Window::Impl(owner, rect, std::move(title), std::move(callbacks))
    , m_platform(platform)
{
    m_window = SDL_CreateWindow(this->title().c_str(), rect.left, rect.top, std::max(rect.width(), 1),
        std::max(rect.height(), 1), SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!m_window)
        throw std::system_error(ui::ErrorCode::NativeWidgetInitFailed, std::string("Failed to create window: ") + SDL_GetError());
    m_id = SDL_GetWindowID(m_window);
    int x = rect.left;
    int y = rect.top;
    SDL_GetWindowPosition(m_window, &x, &y);
    setRectPosition({ x, y });
}

SdlWindow::~SdlWindow()
{
    destroy();
}

std::unique_ptr<Surface> SdlWindow::makeSurface(Size size) { return std::make_unique<SdlSurface>(*this, size); }

void SdlWindow::setVisible(bool visible)
{
    if (!m_window)
        return;
    if (!visible) {
        m_shown = false;
        SDL_HideWindow(m_window);
        return;
    }
    const bool firstShow = ensureSurface();
    m_shown = true;
    // X keeps nothing drawn into a window that is not mapped: map it first (SDL
    // waits until it is), then paint, so the first frame is there at once.
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
    paintPending();
    if (!firstShow)
        presentArea({ 0, 0, rect().width(), rect().height() });
}

bool SdlWindow::destroy()
{
    if (!m_window)
        return false;
    SDL_DestroyWindow(std::exchange(m_window, nullptr));
    m_shown = false;
    m_platform.forgetNativeWindow(this);
    if (!m_ownerWindow)
        m_platform.quit(0); // an ownerless (main) window ends the event loop
    return true;
}

void SdlWindow::setTitle(const std::string& title)
{
    Window::Impl::setTitle(title);
    if (m_window)
        SDL_SetWindowTitle(m_window, title.c_str());
}

void SdlWindow::setGeometry(const Rect& rect)
{
    if (!m_window)
        return;
    // The window events that follow bring the framework window's size up to
    // date, not its position: SDL records the new position before the X
    // server confirms it and then drops the move event as no change.
    SDL_SetWindowPosition(m_window, rect.left, rect.top);
    SDL_SetWindowSize(m_window, std::max(rect.width(), 1), std::max(rect.height(), 1));
    int x = rect.left;
    int y = rect.top;
    SDL_GetWindowPosition(m_window, &x, &y);
    if (Point topLeft { x, y }; topLeft != this->rect().topLeft()) {
        setRectPosition(topLeft);
        callbacks().moved(topLeft);
    }
}

void SdlWindow::setOwner(Window::Impl* owner)
{
    m_ownerWindow = owner;
    auto* sdlOwner = dynamic_cast<SdlWindow*>(owner);
    if (m_window && sdlOwner && sdlOwner->m_window)
        SDL_SetWindowModalFor(m_window, sdlOwner->m_window);
}

void SdlWindow::startDrag(DataTransfer payload, DropAction allowed, std::optional<DragImage> image)
{
    if (!m_window)
        return;
    DragSession session(*this, m_platform.nativeWindows(), std::move(payload), allowed, std::move(image));
    m_platform.runDrag(session);
}

void SdlWindow::setCursor(CursorShape shape)
{
    m_cursor = shape;
    if (m_window && SDL_GetMouseFocus() == m_window)
        SDL_SetCursor(m_platform.systemCursor(shape));
}

void SdlWindow::maximize()
{
    if (m_window)
        SDL_MaximizeWindow(m_window);
}

void SdlWindow::minimize()
{
    if (m_window)
        SDL_MinimizeWindow(m_window);
}

void SdlWindow::restore()
{
    if (m_window)
        SDL_RestoreWindow(m_window);
}

bool SdlWindow::isMaximized() const { return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED); }

bool SdlWindow::isMinimized() const { return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED); }

void SdlWindow::setResizable(bool resizable)
{
    m_resizable = resizable;
    if (m_window && m_enabled)
        SDL_SetWindowResizable(m_window, resizable ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // A window behind a modal dialog keeps its size.
    if (m_window)
        SDL_SetWindowResizable(m_window, enabled && m_resizable ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::setMinimumSize(Size size)
{
    // SDL takes no zero here; one pixel is no minimum at all. It grows a smaller
    // window itself, and tells the window manager, which holds the user to it.
    if (m_window)
        SDL_SetWindowMinimumSize(m_window, std::max(size.width, 1), std::max(size.height, 1));
}

void SdlWindow::activate()
{
    if (!m_window || !m_shown)
        return;
    SDL_RaiseWindow(m_window); // asks a window manager
    // Without a window manager the raise moves no keyboard focus; SDL sets
    // the X input focus here itself.
    SDL_SetWindowInputFocus(m_window);
}

// [SECTION] Events

void SdlWindow::handleWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        handleResize(event.data1, event.data2);
        break;
    case SDL_WINDOWEVENT_MOVED:
        if (Point topLeft { event.data1, event.data2 }; topLeft != rect().topLeft()) {
            setRectPosition(topLeft);
            callbacks().moved(topLeft);
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // The window system lost what we showed: show the retained picture again.
        presentArea({ 0, 0, rect().width(), rect().height() });
        break;
    case SDL_WINDOWEVENT_RESTORED:
        invalidate(std::nullopt);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (callbacks().focusGained)
            callbacks().focusGained();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        if (m_mouseInside) {
            m_mouseInside = false;
            callbacks().mouseLeft(m_lastPointer);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        callbacks().closeRequest();
        break;
    default:
        break;
    }
}

void SdlWindow::handleMotion(Point point)
{
    m_lastPointer = point;
    if (!m_mouseInside) {
        m_mouseInside = true;
        SDL_SetCursor(m_platform.systemCursor(m_cursor)); // cursors are per window
        callbacks().mouseEntered(point);
    }
    callbacks().mouseMoved(point);
}

void SdlWindow::handleButton(bool pressed, Point point, Uint8 sdlButton)
{
    const MouseButton button = translateMouseButton(sdlButton);
    const KeyModifier modifiers = translateModifiers(static_cast<Uint16>(SDL_GetModState()));
    // Without a window manager nobody hands the keyboard to the window clicked:
    // once the X input focus went elsewhere, keys would reach no window of ours.
    if (pressed && m_enabled && !(SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS))
        activate();
    if (pressed)
        callbacks().mousePressed(point, button, modifiers);
    else
        callbacks().mouseReleased(point, button, modifiers);
}

void SdlWindow::handleWheel(const SDL_MouseWheelEvent& wheel)
{
    const WheelDelta delta = translateWheel(wheel);
    callbacks().wheel({ wheel.mouseX, wheel.mouseY }, delta.dx, delta.dy);
}

// [SECTION] Presentation

Rect SdlWindow::dragImageRect() const
{
    if (!m_dragImage)
        return {};
    return Rect::fromPointSize(m_dragImagePosition, { m_dragImage->bitmap.width(), m_dragImage->bitmap.height() });
}

void SdlWindow::setDragImage(const std::optional<DragImage>& image, Point topLeft)
{
    const Rect before = dragImageRect();
    m_dragImage = image;
    m_dragImagePosition = topLeft;
    const Rect area = before.united(dragImageRect());
    if (!area.isEmpty())
        presentArea(area);
}

void SdlWindow::presentArea(const Rect& area) { presentAreas(std::span<const Rect>(&area, 1)); }

void SdlWindow::presentAreas(std::span<const Rect> areas)
{
    auto* raster = static_cast<RasterSurface*>(surface());
    if (!m_window || !m_shown || !raster)
        return;
    SDL_Surface* screen = SDL_GetWindowSurface(m_window);
    if (!screen)
        return;
    const gfx::Bitmap& picture = raster->picture();
    std::vector<SDL_Rect> updates;
    if (SDL_MUSTLOCK(screen))
        SDL_LockSurface(screen);
    for (const Rect& area : areas) {
        const Rect r = area.intersected({ 0, 0, std::min(picture.width(), screen->w), std::min(picture.height(), screen->h) });
        if (r.isEmpty())
            continue;
        copyToScreen(picture, *screen, r);
        updates.push_back({ r.left, r.top, r.width(), r.height() });
    }
    if (SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
    if (!updates.empty())
        SDL_UpdateWindowSurfaceRects(m_window, updates.data(), int(updates.size()));
}

void SdlWindow::copyToScreen(const gfx::Bitmap& picture, SDL_Surface& screen, const Rect& r)
{
    const auto* source = picture.pixels() + static_cast<std::ptrdiff_t>(r.top) * picture.stride() + r.left * 4;
    auto* target = static_cast<std::uint8_t*>(screen.pixels) + static_cast<std::ptrdiff_t>(r.top) * screen.pitch
        + r.left * screen.format->BytesPerPixel;
    if (isXrgbLayout(screen.format->format)) {
        for (std::int32_t y = 0; y < r.height(); ++y)
            std::memcpy(target + y * screen.pitch, source + y * picture.stride(), static_cast<std::size_t>(r.width()) * 4);
        if (m_dragImage) {
            // Over the copied area only, so the image never blends onto itself.
            auto onScreen = gfx::Bitmap::wrap(screen.pixels, screen.w, screen.h, screen.pitch);
            blendDragImage(onScreen, m_dragImage->bitmap, m_dragImagePosition, r);
        }
    } else {
        SDL_ConvertPixels(r.width(), r.height(), SDL_PIXELFORMAT_ARGB8888, source, picture.stride(),
            screen.format->format, target, screen.pitch);
    }
}

} // namespace glimra::ui::sdl
