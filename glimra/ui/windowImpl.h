#pragma once

// Window::Impl: the platform side of a top-level window. It knows nothing of
// widgets; it reports everything through the callbacks its Window installs
// and draws each frame through its Surface.
//
// Data flow with a platform backend:
// - backend -> Impl: input and window events become the Callbacks below
//   (points in client coordinates, keys and buttons already translated);
//   invalidate() collects the dirty area, and the backend's loop calls
//   paintPending() once per turn, which renders and presents it.
// - Window -> Impl: the virtual operations (show, title, geometry, cursor ...).
// The backend creates its windows through Application::Impl::createWindow.

#include "glimra/common/geometry.h"
#include "glimra/ui/cursorShape.h"
#include "glimra/ui/dataTransfer.h"
#include "glimra/ui/dirtyArea.h"
#include "glimra/ui/dragImage.h"
#include "glimra/ui/dropAction.h"
#include "glimra/ui/keys.h"
#include "glimra/ui/surface.h"
#include "glimra/ui/window.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace glimra::ui {

class Window::Impl {
public:
    /** What the native window reports; all set by the Window (focusGained may be empty). */
    struct Callbacks {
        std::function<void(gfx::Canvas&, const Rect& dirty)> paint;
        std::function<bool(const Size&)> resized; // true when the window's size changed
        std::function<void(const Point&)> moved;   // the client area's new top-left on the screen
        std::function<void(const Point&, MouseButton, KeyModifier)> mousePressed;
        std::function<void(const Point&, MouseButton, KeyModifier)> mouseReleased;
        std::function<void(const Point&)> mouseMoved;
        std::function<void(const Point&)> mouseEntered;
        std::function<void(const Point&)> mouseLeft;
        std::function<void(const Point&, double dx, double dy)> wheel;
        std::function<void(Key, KeyModifier, const std::string& text)> keyPressed;
        std::function<void(Key, KeyModifier, const std::string& text)> keyReleased;
        std::function<void()> closeRequest;
        std::function<void()> focusGained;
        std::function<void(const Point&, std::vector<std::string> types, DropAction)> dragEntered;
        std::function<void(const Point&, std::vector<std::string> types, DropAction)> dragMoved;
        std::function<void()> dragLeft;
        std::function<bool(const Point&, DataTransfer, DropAction)> dropped; // true when the drop was taken
    };

    /** Asks the platform for a native window; throws std::system_error when it cannot be made. */
    static std::unique_ptr<Impl> create(Window& owner, const Rect& rect, const std::string& title, Callbacks callbacks);

    Impl(Window& owner, const Rect& rect, std::string title, Callbacks callbacks);
    virtual ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    /** Showing the first time makes the surface and renders a whole frame before the window appears. */
    virtual void setVisible(bool visible) = 0;
    /** Destroys the platform window; a window without an owner window ends the event loop. */
    virtual bool destroy() = 0;
    virtual void setTitle(const std::string& title) { m_title = title; }
    /** Places the client area at the rectangle's corner with its size. */
    virtual void setGeometry(const Rect& rect) = 0;
    /** Makes `owner` the owner of this window (dialogs stay above their parent). */
    virtual void setOwner(Impl* owner) { }
    /** Runs the platform's drag loop; returns when the drag has ended. */
    virtual void startDrag(DataTransfer payload, DropAction allowed, std::optional<DragImage> image) { }
    virtual void setCursor(CursorShape shape) { }
    virtual Point contentOrigin() const { return {}; }
    /** Adds a rectangle (client coordinates), or the whole client area, to the area to repaint. */
    virtual void invalidate(const std::optional<Rect>& rect);
    virtual void maximize() { }
    virtual void minimize() { }
    virtual void restore() { }
    virtual bool isMaximized() const { return false; }
    virtual bool isMinimized() const { return false; }
    virtual void setResizable(bool resizable) { }
    /** The least client size the platform lets anyone give the window; a smaller window grows to it. */
    virtual void setMinimumSize(Size size) { }
    virtual void setEnabled(bool enabled) { }
    /**
     * Raises the shown window and gives it the keyboard input of the desktop.
     * Without a window manager nobody else does when a window that had it
     * closes: the keys would go nowhere.
     */
    virtual void activate() { }

    /** True while the platform window exists (until destroy). */
    virtual bool isAlive() const = 0;
    virtual bool isShown() const = 0;

    /** Renders and presents the collected dirty area, if any; the platform loop calls it once per turn. */
    void paintPending();
    /** One frame that paints each of `dirty`'s rectangles through the paint callback. */
    void renderFrame(std::span<const Rect> dirty);
    /** Brings the surface and the client rectangle to a new size; reports it through `resized`. */
    bool handleResize(std::int32_t width, std::int32_t height);

    Window& owner() const { return m_owner; }
    const Rect& rect() const { return m_rect; }
    const std::string& title() const { return m_title; }
    Surface* surface() const { return m_surface.get(); }
    const Callbacks& callbacks() const { return m_callbacks; }
    bool hasPendingPaint() const { return !m_dirty.isEmpty(); }
    /** What the next frame repaints, in client coordinates. */
    std::span<const Rect> pendingArea() const { return m_dirty.rects(); }

protected:
    /** The platform's drawing surface for a size; called when the window is first shown. */
    virtual std::unique_ptr<Surface> makeSurface(Size size) = 0;
    /** Makes the surface once; true when it was made now. */
    bool ensureSurface();
    void setRectPosition(Point topLeft) { m_rect = Rect::fromPointSize(topLeft, m_rect.size()); }

private:
    Window& m_owner;
    Rect m_rect;
    std::string m_title;
    std::unique_ptr<Surface> m_surface;
    Callbacks m_callbacks;
    DirtyArea m_dirty; // what was invalidated since the last frame
};

} // namespace glimra::ui
