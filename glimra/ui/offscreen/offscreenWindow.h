#pragma once

#include "glimra/gfx/bitmap.h"
#include "glimra/ui/rasterSurface.h"
#include "glimra/ui/windowImpl.h"

#include <string>
#include <vector>

namespace glimra::ui::offscreen {

class OffscreenPlatform;

/**
 * A native window of the offscreen backend. Its client area has a screen
 * position like a real one (drags between windows use it). Test code injects
 * input here, in client coordinates, and reads the presented picture.
 */
class OffscreenWindow final : public Window::Impl {
public:
    OffscreenWindow(OffscreenPlatform& platform, Window& owner, const Rect& rect, std::string title, Callbacks callbacks);
    ~OffscreenWindow() override;

    void setVisible(bool visible) override;
    bool destroy() override;
    void setGeometry(const Rect& rect) override;
    void setOwner(Window::Impl* owner) override { m_ownerWindow = owner; }
    void startDrag(DataTransfer payload, DropAction allowed, std::optional<DragImage> image) override;
    void setCursor(CursorShape shape) override { m_cursor = shape; }
    void maximize() override;
    void minimize() override;
    void restore() override;
    bool isMaximized() const override { return m_maximized; }
    bool isMinimized() const override { return m_minimized; }
    void setResizable(bool resizable) override { m_resizable = resizable; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    void setMinimumSize(Size size) override;
    void activate() override;
    bool isAlive() const override { return m_alive; }
    bool isShown() const override { return m_alive && m_shown; }

    // [SECTION] Injected input (client coordinates), delivered at once.
    void pressMouse(Point point, MouseButton button = MouseButton::Left, KeyModifier modifiers = KeyModifier::None);
    void releaseMouse(Point point, MouseButton button = MouseButton::Left, KeyModifier modifiers = KeyModifier::None);
    /** The first move after the pointer came in also reports the enter. */
    void moveMouse(Point point);
    void leaveMouse();
    /**
     * The user presses the left button at `from`, moves through `path` and
     * lets go at its last point. When a move starts a drag, the drag's loop
     * takes the moves after it and the release as queued input
     * (OffscreenPlatform::queueInput); what no drag took is then delivered
     * as plain input, with whatever else was queued.
     */
    void dragMouse(Point from, const std::vector<Point>& path);
    void scroll(Point point, double dx, double dy);
    void pressKey(Key key, KeyModifier modifiers = KeyModifier::None, const std::string& text = {});
    void releaseKey(Key key, KeyModifier modifiers = KeyModifier::None, const std::string& text = {});
    /** The user clicked the close button (Alt+F4 comes here too). */
    void requestClose();
    /** The desktop gives this window the keyboard input (a click on it, a window manager). */
    void gainFocus();
    /**
     * The user (or the window manager) resized or moved the window. A size
     * below the window's minimum is raised to it, as a window manager does.
     */
    void resizeTo(Size size);
    void moveTo(Point screenTopLeft);
    /** Another program's drag arrives at `point` and drops `data` there; returns whether it was taken. */
    bool dropFromOutside(Point point, DataTransfer data, DropAction allowed = DropAction::Copy);

    // [SECTION] What a test reads.
    /** The last presented picture; empty before the first frame. */
    gfx::Bitmap picture() const;
    std::uint64_t frameCount() const;
    CursorShape cursor() const { return m_cursor; }
    Window::Impl* ownerWindow() const { return m_ownerWindow; }
    bool isEnabled() const { return m_enabled; }
    bool isResizable() const { return m_resizable; }

protected:
    std::unique_ptr<Surface> makeSurface(Size size) override;

private:
    OffscreenPlatform& m_platform;
    Window::Impl* m_ownerWindow = nullptr;
    CursorShape m_cursor = CursorShape::Arrow;
    bool m_alive = true;
    bool m_shown = false;
    bool m_mouseInside = false;
    bool m_maximized = false;
    bool m_minimized = false;
    bool m_resizable = true;
    bool m_enabled = true;
    Size m_minimumSize;
    Point m_lastPointer;
};

} // namespace glimra::ui::offscreen
