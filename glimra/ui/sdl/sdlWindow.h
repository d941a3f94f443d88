#pragma once

#include "glimra/gfx/bitmap.h"
#include "glimra/ui/dragImage.h"
#include "glimra/ui/windowImpl.h"

#include <SDL_events.h>
#include <SDL_video.h>

#include <optional>
#include <span>

namespace glimra::ui::sdl {

class SdlPlatform;

/**
 * A top-level SDL window: created hidden and resizable; its client area is
 * painted from a retained ARGB32 picture whose dirty rows are copied to the
 * SDL window surface. Window events resize, move, expose, focus and close it;
 * the platform hands it translated input.
 */
class SdlWindow final : public Window::Impl {
public:
    /** Throws std::system_error ("glimra::ui" 1) when SDL cannot make the window. */
    SdlWindow(SdlPlatform& platform, Window& owner, const Rect& rect, std::string title, Callbacks callbacks);
    ~SdlWindow() override;

    void setVisible(bool visible) override;
    bool destroy() override;
    void setTitle(const std::string& title) override;
    void setGeometry(const Rect& rect) override;
    void setOwner(Window::Impl* owner) override;
    void startDrag(DataTransfer payload, DropAction allowed, std::optional<DragImage> image) override;
    void setCursor(CursorShape shape) override;
    void maximize() override;
    void minimize() override;
    void restore() override;
    bool isMaximized() const override;
    bool isMinimized() const override;
    void setResizable(bool resizable) override;
    void setEnabled(bool enabled) override;
    void setMinimumSize(Size size) override;
    void activate() override;
    bool isAlive() const override { return m_window != nullptr; }
    bool isShown() const override { return m_window && m_shown; }

    Uint32 id() const { return m_id; }
    SDL_Window* handle() const { return m_window; }

    void handleWindowEvent(const SDL_WindowEvent& event);
    void handleMotion(Point point);
    void handleButton(bool pressed, Point point, Uint8 sdlButton);
    void handleWheel(const SDL_MouseWheelEvent& wheel);

    /** Copies an area of the retained picture to the screen (with the drag image over it, if any). */
    void presentArea(const Rect& area);
    /** Copies each area, then shows them all in one update of the screen. */
    void presentAreas(std::span<const Rect> areas);
    /** One area of the picture into the window surface, which the caller has locked. */
    void copyToScreen(const gfx::Bitmap& picture, SDL_Surface& screen, const Rect& r);
    /** Shows the drag image at a client point (none: hides it). */
    void setDragImage(const std::optional<DragImage>& image, Point topLeft);

protected:
    std::unique_ptr<Surface> makeSurface(Size size) override;

private:
    Rect dragImageRect() const;

    SdlPlatform& m_platform;
    SDL_Window* m_window = nullptr;
    Uint32 m_id = 0;
    Window::Impl* m_ownerWindow = nullptr;
    bool m_shown = false;
    bool m_mouseInside = false;
    bool m_resizable = true;
    bool m_enabled = true;
    CursorShape m_cursor = CursorShape::Arrow;
    Point m_lastPointer;
    std::optional<DragImage> m_dragImage;
    Point m_dragImagePosition;
};

} // namespace glimra::ui::sdl
