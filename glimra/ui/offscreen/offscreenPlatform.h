#pragma once

// The offscreen backend: a full platform without a display, for tests.
// - Windows render into bitmaps (OffscreenWindow::picture) at every loop turn
//   or processPending(), like a real backend presents them.
// - Input is injected through OffscreenWindow and delivered at once through
//   the same callbacks a real backend calls.
// - The clock is virtual: advanceClock fires timers in deadline order, and a
//   loop with nothing else to do jumps the clock to the next timer.
// - The clipboard is in memory.
// - Input is also queued (queueInput) for the loops to deliver, one step a
//   turn, as a real backend delivers what the user does while a loop runs:
//   a drag (a loop until the drop, as on a real display) takes its moves and
//   its release from there, and so may a modal window its clicks and keys.
//   A drag that waits for input with none queued is a test's mistake: it
//   throws std::logic_error rather than wait for a user who is not there.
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
#include "glimra/ui/keys.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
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

    /**
     * Input the user gives later, while a loop runs: each turn of whichever
     * loop runs then (a drag's, a modal window's) delivers the next step
     * before anything else. A step injects input as a test does (moveMouse,
     * releaseMouse, pressKey, ...), and may check what it finds first.
     */
    void queueInput(std::function<void()> step);
    /** Delivers the next queued step from outside every loop, as the main loop would; false when none is queued. */
    bool deliverNextInput();
    bool hasQueuedInput() const { return !m_input.empty(); }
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
    std::deque<std::function<void()>> m_input;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    bool m_woken = false;
};

} // namespace glimra::ui::offscreen
