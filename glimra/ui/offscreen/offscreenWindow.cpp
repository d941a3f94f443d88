/*
 * Plays a native window whose user is the test: injected mouse and key presses reach the window's
 * callbacks, or steer the drag while one runs. Which window has the keyboard input is kept in the
 * platform, so showing, hiding, activating and destroying all update it there. destroy is final:
 * m_alive stays false and later commands such as setVisible do nothing. New sizes go through
 * resizeTo, which applies the minimum, except in minimize and restore.
 */
#include "glimra/ui/offscreen/offscreenWindow.h"

#include "glimra/ui/dragSession.h"
#include "glimra/ui/offscreen/offscreenPlatform.h"

#include <algorithm>

namespace glimra::ui::offscreen {

OffscreenWindow::OffscreenWindow(OffscreenPlatform& platform, Window& owner, const Rect& rect, std::string title,
    Callbacks callbacks)
    : Window::Impl(owner, rect, std::move(title), std::move(callbacks))
    , m_platform(platform)
{
    m_platform.registerWindow(this);
}

OffscreenWindow::~OffscreenWindow()
{
    // Returns early if the window was destroyed before, so an ownerless window does not ask for
    // the quit a second time.
    destroy();
    m_platform.forgetNativeWindow(this);
}

std::unique_ptr<Surface> OffscreenWindow::makeSurface(Size size) { return std::make_unique<RasterSurface>(size); }

void OffscreenWindow::setVisible(bool visible)
{
    if (!m_alive)
        return;
    if (!visible) {
        m_shown = false;
        if (m_platform.inputFocus() == this)
            m_platform.setInputFocus(nullptr);
        return;
    }
    ensureSurface();
    m_shown = true;
    paintPending(); // the first frame is ready before anyone sees the window
    m_platform.setInputFocus(this); // a new window takes the keyboard (see OffscreenPlatform)
}

void OffscreenWindow::activate()
{
    // A window that already has the keyboard input gets no further focusGained.
    if (m_alive && m_shown && m_platform.inputFocus() != this)
        gainFocus();
}

bool OffscreenWindow::destroy()
{
    if (!m_alive)
        return false;
    m_alive = false;
    m_shown = false;
    m_platform.forgetNativeWindow(this);
    if (!m_ownerWindow)
        m_platform.quit(0); // the last word of an ownerless window ends the event loop
    return true;
}

void OffscreenWindow::setGeometry(const Rect& rect)
{
    if (!m_alive)
        return;
    // The position is set first, so the moved callback runs before the resize is handled.
    if (rect.topLeft() != this->rect().topLeft())
        moveTo(rect.topLeft());
    resizeTo(rect.size());
}

void OffscreenWindow::maximize()
{
    if (!m_alive)
        return;
    // The flags change before the resize, so code that runs during it already reads the new state.
    m_maximized = true;
    m_minimized = false;
    resizeTo(m_platform.primaryScreenSize());
}

void OffscreenWindow::minimize()
{
    if (!m_alive)
        return;
    m_minimized = true;
    // Calls handleResize directly, because resizeTo would raise 0 x 0 to the minimum size.
    handleResize(0, 0);
}

void OffscreenWindow::restore()
{
    if (!m_alive)
        return;
    m_minimized = false;
    m_maximized = false;
    if (Surface* surface = this->surface()) {
        // The size to return to is read from the surface; a window that has none yet is not
        // resized.
        const Size kept = static_cast<RasterSurface*>(surface)->size();
        handleResize(kept.width, kept.height);
    }
}

void OffscreenWindow::startDrag(DataTransfer payload, DropAction allowed, std::optional<DragImage> image)
{
    if (!m_alive)
        return;
    DragSession session(*this, m_platform.nativeWindows(), std::move(payload), allowed, std::move(image));
    // The session lives on this stack frame, so it exists only while runDrag is running its loop.
    m_platform.runDrag(session);
}

// [SECTION] Injected input

void OffscreenWindow::pressMouse(Point point, MouseButton button, KeyModifier modifiers)
{
    if (DragSession* drag = m_platform.activeDrag()) {
        if (button == MouseButton::Right)
            drag->cancel();
        return;
    }
    if (m_enabled)
        activate(); // as on X without a window manager, where the client itself takes the keyboard
    callbacks().mousePressed(point, button, modifiers);
}

void OffscreenWindow::releaseMouse(Point point, MouseButton button, KeyModifier modifiers)
{
    if (DragSession* drag = m_platform.activeDrag()) {
        // A drag works in screen coordinates, so the window's corner is added: point (10, 10) in a
        // window at (100, 50) is (110, 60).
        if (button == MouseButton::Left)
            drag->drop(point + rect().topLeft());
        return;
    }
    callbacks().mouseReleased(point, button, modifiers);
}

void OffscreenWindow::moveMouse(Point point)
{
    // Recorded during a drag too, since leaveMouse reports this point.
    m_lastPointer = point;
    if (DragSession* drag = m_platform.activeDrag()) {
        drag->pointerMoved(point + rect().topLeft());
        return;
    }
    if (!m_mouseInside) {
        m_mouseInside = true;
        callbacks().mouseEntered(point);
    }
    callbacks().mouseMoved(point);
}

void OffscreenWindow::dragMouse(Point from, const std::vector<Point>& path)
{
    pressMouse(from);
    if (path.empty()) {
        releaseMouse(from);
        return;
    }
    // The later moves and the release are queued before the first move is made, because that move
    // may start a drag whose loop has to find them. For a path A, B, C, the queue holds B, C and
    // the release at C while A is delivered. The steps hold `this`, so the window must outlive
    // them.
    for (std::size_t i = 1; i < path.size(); ++i)
        m_platform.queueInput([this, point = path[i]] { moveMouse(point); });
    m_platform.queueInput([this, point = path.back()] { releaseMouse(point); });
    moveMouse(path.front());
    // Delivers what no drag took; each call removes one step, until the queue is empty.
    while (m_platform.deliverNextInput()) {
    }
}

void OffscreenWindow::leaveMouse()
{
    if (!m_mouseInside)
        return;
    m_mouseInside = false;
    callbacks().mouseLeft(m_lastPointer);
}

void OffscreenWindow::scroll(Point point, double dx, double dy) { callbacks().wheel(point, dx, dy); }

void OffscreenWindow::pressKey(Key key, KeyModifier modifiers, const std::string& text)
{
    if (DragSession* drag = m_platform.activeDrag()) {
        if (key == Key::Escape)
            drag->cancel();
        return;
    }
    callbacks().keyPressed(key, modifiers, text);
    // Only these four modifiers decide the chord: Alt+Shift+F4 does not close, while any other
    // modifier bit is ignored.
    const KeyModifier chord = modifiers & (KeyModifier::Shift | KeyModifier::Control | KeyModifier::Alt | KeyModifier::Meta);
    if (key == Key::F4 && chord == KeyModifier::Alt)
        requestClose(); // the system's close command, as Alt+F4 is everywhere
}

void OffscreenWindow::releaseKey(Key key, KeyModifier modifiers, const std::string& text)
{
    if (m_platform.activeDrag())
        return;
    callbacks().keyReleased(key, modifiers, text);
}

void OffscreenWindow::requestClose()
{
    if (m_alive)
        callbacks().closeRequest();
}

void OffscreenWindow::gainFocus()
{
    // The platform is told first, so a focusGained handler already finds this window in
    // inputFocus().
    m_platform.setInputFocus(this);
    if (callbacks().focusGained)
        callbacks().focusGained();
}

void OffscreenWindow::setMinimumSize(Size size)
{
    m_minimumSize = size;
    // Applies a raised minimum at once: a 300 x 200 window given a minimum of 400 x 150 becomes
    // 400 x 200.
    if (m_alive && !m_minimized)
        resizeTo(rect().size());
}

void OffscreenWindow::resizeTo(Size size)
{
    handleResize(std::max(size.width, m_minimumSize.width), std::max(size.height, m_minimumSize.height));
}

void OffscreenWindow::moveTo(Point screenTopLeft)
{
    // A move to the same place reports nothing.
    if (screenTopLeft == rect().topLeft())
        return;
    setRectPosition(screenTopLeft);
    callbacks().moved(screenTopLeft);
}

bool OffscreenWindow::dropFromOutside(Point point, DataTransfer data, DropAction allowed)
{
    // The formats are read up front, because the last call moves the data away.
    const auto types = data.formats();
    callbacks().dragEntered(point, types, allowed);
    callbacks().dragMoved(point, types, allowed);
    return callbacks().dropped(point, std::move(data), allowed);
}

// [SECTION] What a test reads

gfx::Bitmap OffscreenWindow::picture() const
{
    auto* surface = static_cast<RasterSurface*>(this->surface());
    return surface ? surface->picture() : gfx::Bitmap {};
}

std::uint64_t OffscreenWindow::frameCount() const
{
    auto* surface = static_cast<RasterSurface*>(this->surface());
    return surface ? surface->frameCount() : 0;
}

} // namespace glimra::ui::offscreen
