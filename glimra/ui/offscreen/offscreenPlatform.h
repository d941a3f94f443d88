#pragma once

// The offscreen backend: a full platform without a display, for tests.
// - Windows render into bitmaps (OffscreenWindow::picture) at every loop turn
//   or processPending(), like a real backend presents them.
// - Input is injected through OffscreenWindow and delivered at once through
//   the same callbacks a real backend calls.
// - The clock is virtual: advanceClock fires timers in deadline order, and a
//   loop with nothing else to do jumps the clock to the next timer.
// - The clipboard is in memory.
// - An outgoing drag does not block: it stays active while the test injects
//   moves and the release (or Escape) that end it.
// - The desktop's keyboard input belongs to one window at a time, as on an X
//   display without a window manager: showing or activating a window gives it
//   the input focus, and hiding or closing that window leaves none with it.
//   Activation (and OffscreenWindow::gainFocus) reports focusGained; showing
//   does not, so a test's new window starts without a focus widget.
//   pressKey types on the keyboard; OffscreenWindow::pressKey reaches its own
//   window whoever has the focus.
// - Windows have screen positions, and the screen is made of displays: one,
//   1920 x 1080 at the origin, unless a test lays out others (setDisplays).
//   A desktop panel may take the top of the primary display: windows are
//   kept off it, as from a window system's usable area (setPrimaryPanelHeight).

#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/dragSession.h"
#include "glimra/ui/keys.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace glimra::ui::offscreen {

class OffscreenWindow;

class OffscreenPlatform final : public Application::Impl {
public:
    OffscreenPlatform();
    ~OffscreenPlatform() override;

    ColorMode systemColorMode() override { return m_systemColorMode; }
    Size primaryScreenSize() override { return m_displays.front().size(); }
    Rect displayBoundsAt(Point screenPoint) override;
    std::unique_ptr<Window::Impl> makeWindow(Window& owner, const Rect& rect, const std::string& title,
        Window::Impl::Callbacks callbacks) override;
    TimerManager::TimePoint now() const override { return m_now; }
    /** Recorded, not shown: see shownMessageBoxes. */
    bool showSimpleMessageBox(const std::string& title, const std::string& text) override;

    // Test controls.
    struct SimpleMessageBox {
        std::string title;
        std::string text;
    };
    /** Every simple message box shown, oldest first; each counts as closed at once. */
    const std::vector<SimpleMessageBox>& shownMessageBoxes() const { return m_messageBoxes; }
    void setSystemColorMode(ColorMode mode) { m_systemColorMode = mode; }
    /** Resizes the primary display, the first one, keeping its corner. */
    void setPrimaryScreenSize(Size size) { m_displays.front() = Rect::fromPointSize(m_displays.front().topLeft(), size); }
    /** The displays in screen coordinates, the primary first; an empty list keeps the ones there are. */
    void setDisplays(std::vector<Rect> displays);
    /** A panel of `height` px along the primary display's top edge; displayBoundsAt leaves it out. 0: none. */
    void setPrimaryPanelHeight(int height) { m_primaryPanelHeight = height; }
    /**
     * Takes back the quit that closing an ownerless window asks for, which
     * would end every later loop, modal ones too, at once: for a test that
     * closes its main window and makes another.
     */
    void forgetQuit() { dropQuitRequest(); }
    /** Moves the virtual clock forward, firing each timer at each deadline it passes. */
    void advanceClock(std::chrono::milliseconds duration);
    /** Runs posted callables until none is left, then paints every dirty window. */
    void processPending();
    /**
     * Writes the last picture of every window as "<prefix>-<n>-<title>.png" in
     * `directory` (made when missing); returns the files written. Test fixtures
     * call it when a test fails, so the failing frame can be looked at.
     */
    std::vector<std::filesystem::path> writePictures(const std::filesystem::path& directory, const std::string& prefix) const;
    /** The window with the keyboard input; null when none has it. */
    OffscreenWindow* inputFocus() const { return m_inputFocus; }
    /** Records which window (null: none) has the keyboard input; the window reports it. */
    void setInputFocus(OffscreenWindow* window) { m_inputFocus = window; }
    /** A key typed on the keyboard: it reaches the window with the input focus, if any (true then). */
    bool pressKey(Key key, KeyModifier modifiers = KeyModifier::None, const std::string& text = {});
    /** The offscreen window behind a framework window. */
    static OffscreenWindow& windowOf(const Window& window);

    // The drag in progress, if any; a finished one is kept until the input that ended it has returned.
    DragSession* activeDrag() const { return m_drag && !m_drag->isFinished() ? m_drag.get() : nullptr; }
    void beginDrag(std::unique_ptr<DragSession> session);
    /** Called after input that may have finished the drag. */
    void endDragIfFinished();
    void forgetNativeWindow(const Window::Impl* window);

protected:
    void processEvents(std::optional<TimerManager::TimePoint> deadline) override;
    void wake() override;

private:
    TimerManager::TimePoint m_now;
    ColorMode m_systemColorMode = ColorMode::Light;
    std::vector<Rect> m_displays { Rect { 0, 0, 1920, 1080 } }; // never empty
    int m_primaryPanelHeight = 0;
    std::vector<SimpleMessageBox> m_messageBoxes;
    OffscreenWindow* m_inputFocus = nullptr;
    std::unique_ptr<DragSession> m_drag;
    std::vector<std::unique_ptr<DragSession>> m_endedDrags;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    bool m_woken = false;
};

} // namespace glimra::ui::offscreen
