#pragma once

#include "glimra/common/geometry.h"
#include "glimra/ui/dataTransfer.h"
#include "glimra/ui/dragImage.h"
#include "glimra/ui/dropAction.h"
#include "glimra/ui/window.h"

#include <optional>
#include <string>
#include <vector>

namespace glimra::ui {

/**
 * An outgoing drag inside this process. The backend runs it as a nested loop
 * and feeds it the pointer in screen coordinates; the session reports enter,
 * move, leave and drop to whichever of our windows is under the pointer,
 * through that window's drag callbacks. Escape and a right press cancel it.
 * While it runs, the source window shows the drag image at 75 % opacity with
 * its hot spot under the pointer.
 */
class DragSession {
public:
    DragSession(Window::Impl& source, std::vector<Window::Impl*> windows, DataTransfer payload, DropAction allowed,
        std::optional<DragImage> image);

    void pointerMoved(Point screenPoint);
    /** Left release: drops on the window under the pointer (if any) and ends the session. */
    void drop(Point screenPoint);
    /** Ends the session without a drop; the window under the pointer sees the drag leave. */
    void cancel();

    bool isFinished() const { return m_finished; }
    /** Whether the target took the drop; false after a cancel. */
    bool wasDropped() const { return m_dropped; }

    Window::Impl& source() const { return m_source; }
    const std::optional<DragImage>& image() const { return m_image; }
    /** Top-left of the drag image in the source window's client coordinates. */
    Point imagePosition() const;

    /**
     * A native window went away: it is no longer a target, and when it was the
     * source the drag is cancelled. May be called from inside one of the
     * session's own callbacks (a slot closes a window): the session must then
     * outlive the call, so the platform keeps it until the input has returned.
     */
    void forgetWindow(const Window::Impl* window);

private:
    Window::Impl* windowAt(Point screenPoint) const;

    Window::Impl& m_source;
    std::vector<Window::Impl*> m_windows; // topmost last
    DataTransfer m_payload;
    std::vector<std::string> m_types;
    DropAction m_allowed;
    std::optional<DragImage> m_image;
    Window::Impl* m_over = nullptr;
    Point m_pointer;
    bool m_finished = false;
    bool m_dropped = false;
};

/**
 * Blends `image` at 75 % opacity onto `target` with its top-left at `topLeft`,
 * inside `clip` only (both premultiplied ARGB32).
 */
void blendDragImage(gfx::Bitmap& target, const gfx::Bitmap& image, Point topLeft, const Rect& clip);

} // namespace glimra::ui
