#pragma once

// Application::Impl: the platform under the UI application. One per process,
// installed by the start-up code before the application is constructed (the
// SDL backend in the client, the offscreen backend in tests). The core never
// picks a backend itself.
//
// The base runs the UI thread's event loop for every backend. One turn:
//   1. processEvents: the backend waits (until the next timer deadline, or a
//      wake from post) and turns its input into window callbacks;
//   2. posted callables run, in posting order;
//   3. due timers fire;
//   4. every native window paints its dirty area.
// Nested loops (modal dialogs) are frames on a stack: exitNested ends the
// innermost frame only; quit ends every frame and the main loop, and
// quitUnattended does so from any thread, for the rest of the platform's life.
// An outgoing drag runs a loop of its own (runDrag), which is no frame: it
// ends with its session, in the turn whose input dropped or cancelled it.
// Once the main loop has ended nobody answers a nested loop: one started then
// returns at once, but for the one the application's farewell starts itself
// (runFarewell).
//
// Data flow with a backend:
// - backend -> base: processEvents (required), wake (required, any thread),
//   now (the loop's clock), makeWindow (a native window), showSimpleMessageBox
//   (a box that needs no window: start-up failures).
// - base -> backend: dragBegan and dragEnded (the drag holds the pointer and
//   lets it go); the base owns the loop, the post queue, the timer
//   registrations and the drag that runs.

#include "glimra/common/geometry.h"
#include "glimra/ui/application.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/colorMode.h"
#include "glimra/ui/timerManager.h"
#include "glimra/ui/windowImpl.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace glimra::ui {

class DragSession;

class Application::Impl {
public:
    /** The installed platform. Throws std::logic_error when none was installed. */
    static std::shared_ptr<Impl> instance();
    /** Installs the process's platform; call before anything asks for instance(). */
    static void install(std::shared_ptr<Impl> platform);

    Impl();
    virtual ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    /** The main loop; returns the exit code given to quit. */
    virtual std::expected<int, std::error_code> run();
    virtual ColorMode systemColorMode() { return ColorMode::Light; }
    virtual Size primaryScreenSize() { return {}; }
    /**
     * The usable area, in screen coordinates, of the display that holds the
     * point (the nearest one when none does): the part the desktop lets
     * windows take, without its panels. The base knows only the primary
     * display, at the origin, and no panels.
     */
    virtual Rect displayBoundsAt(Point screenPoint) { return Rect::fromPointSize({}, primaryScreenSize()); }
    /**
     * A nested loop for a modal window until exitNested or quit; returns
     * exitNested's result, else 0. Returns 0 at once where nestedLoopsRun
     * says none runs. A drag that runs when it starts (the loop is started
     * by a timer, or by work posted before the drag) is cancelled first:
     * its input would be the drag's, and nobody could answer the window.
     */
    virtual int runNested(Window* modal);
    /** Ends the innermost nested loop with `result`. Harmless when none runs. */
    virtual void exitNested(int result);
    virtual void startTimer(std::uint64_t key, std::uint64_t intervalMs, std::function<void()> callback);
    virtual void stopTimer(std::uint64_t key);
    virtual void startAnimationTimer(std::uint64_t key, std::function<void()> callback);
    virtual void stopAnimationTimer(std::uint64_t key);
    /** Any thread: queues a callable for the UI thread and wakes the loop. Empty callables are ignored. */
    virtual void post(std::function<void()> callable);
    virtual void setApplicationName(const std::string& name) { }
    /**
     * An error box with `text` and one OK button that needs no window, no
     * running loop and no application: it tells of a failure before any
     * window exists. Blocks until closed. False when it cannot be shown
     * (no display); the base shows none.
     */
    virtual bool showSimpleMessageBox(const std::string& title, const std::string& text) { return false; }
    /** Ends the loops with exit code 0. */
    virtual void quit() { quit(0); }
    void quit(int exitCode);
    /**
     * Any thread: ends every loop with exit code 0 at the turn each is in,
     * rather than when a post would be reached (a callable posted before
     * may run a modal loop of its own), and ends every nested loop started
     * from then on as soon as it starts: nobody is there to answer it.
     */
    void quitUnattended();
    /**
     * Runs `farewell` once the main loop has ended (the application's last
     * words): a nested loop it starts itself, a box it shows on purpose,
     * runs; one started inside that loop (by what is posted, a timer, an
     * event) returns at once, as every one after it does.
     */
    void runFarewell(const std::function<void()>& farewell);

    /**
     * Runs an outgoing drag as a loop of its own until it is dropped or
     * cancelled, or a quit ends the loops; the backend hands the session the
     * input while activeDrag() names it. The turn whose input ends the drag
     * ends there: what the drop posted (a question, a command) runs in the
     * loop the drag started from, once the drag has let go of the pointer,
     * and answers input as it would from a menu. One drag at a time: a drag
     * asked for while one runs is not started.
     */
    void runDrag(DragSession& session);
    /** The drag whose loop runs, until it has let go of the pointer; null when none does. */
    DragSession* activeDrag() const { return m_drag; }

    /** Makes a native window for `owner`; the backend's own class. Throws std::system_error on failure. */
    virtual std::unique_ptr<Window::Impl> makeWindow(Window& owner, const Rect& rect, const std::string& title,
        Window::Impl::Callbacks callbacks) = 0;

    Clipboard* clipboard() const { return m_clipboard.get(); }
    /** The system's fonts (fontconfig); made on first use and shared with the font collection. */
    std::shared_ptr<gfx::FontManager> fontManager();

    /** Set by the application; a backend calls it when the system colour mode changes. */
    std::function<void(ColorMode)> colorModeCallback;
    /** Set by the application; forwarded to Application::platformNotified. */
    std::function<void()> notifyCallback;

    // The post queue.
    /** Appends unless closed; returns the new length, 0 when closed (the callable is dropped). */
    std::size_t enqueuePost(std::function<void()> callable);
    /** Runs everything queued so far, in order. */
    void drainPosts();
    /** Runs what is queued and closes the queue for good: later posts are dropped. */
    void drainAndClosePosts();

    // Native windows register themselves so the loop can paint them.
    void registerWindow(Window::Impl* window);
    void unregisterWindow(Window::Impl* window);
    const std::vector<Window::Impl*>& nativeWindows() const { return m_nativeWindows; }

    TimerManager& timers() { return m_timers; }
    /** The loop's clock. */
    virtual TimerManager::TimePoint now() const;
    /**
     * Whether the application quits: a quit the main loop has not taken yet,
     * an unattended one, or the main loop has ended.
     */
    bool isQuitting() const { return loopsEnd(false); }
    /**
     * Whether a nested loop started now would run, rather than return 0 at
     * once: not while a quit ends the loops, nor once the main loop has
     * ended, but for the farewell's own.
     */
    bool nestedLoopsRun() const { return !loopsEnd(isFarewellsOwn()); }
    bool isQuittingUnattended() const { return m_unattended; }
    std::size_t nestedDepth() const { return m_frames.size(); }

protected:
    /**
     * Waits for input until `deadline` (none: until something arrives), or
     * until wake() is called, and delivers what arrived to the native windows.
     */
    virtual void processEvents(std::optional<TimerManager::TimePoint> deadline) = 0;
    /** Interrupts processEvents; called from any thread. */
    virtual void wake() = 0;

    bool hasQueuedPosts() const;
    /** Drops a quit that no main loop has taken yet. */
    void dropQuitRequest() { m_quitRequested = false; }
    /** One turn of the loop (events, posts, timers, paint). */
    void runTurn();
    void paintWindows();
    /** A drag has begun: the backend holds the pointer for it. */
    virtual void dragBegan(DragSession& session) { }
    /**
     * The drag lets go: dropped, cancelled, or ended for a modal loop. The
     * backend releases the pointer and takes the drag image away. Once per
     * drag; the session's source window may be gone by then.
     */
    virtual void dragEnded(DragSession& session) { }

    std::unique_ptr<Clipboard> m_clipboard;

private:
    std::shared_ptr<gfx::FontManager> m_fontManager;
    struct Frame {
        bool nested = false;
        bool done = false;
        int result = 0;
        bool farewell = false; // started by the farewell itself: runs after the main loop
    };
    void runFrame(Frame& frame);
    /** Waits for input and delivers it: the first half of a turn. */
    void takeInput();
    /** Runs what is posted, fires due timers and paints: the second half of a turn. */
    void runQueuedWork();
    /** Cancels the drag that runs, if any, and lets go of it. */
    void cancelDrag();
    /** The drag lets go of the pointer (once). */
    void letGoOfDrag();
    /** Whether a quit ends a loop, the farewell's own or another. */
    bool loopsEnd(bool farewell) const { return m_quitRequested || m_unattended || (m_mainLoopEnded && !farewell); }
    /** Whether a nested loop started now is the farewell's own: none runs under it. */
    bool isFarewellsOwn() const { return m_inFarewell && m_frames.empty(); }

    TimerManager m_timers;
    mutable std::mutex m_postMutex;
    std::vector<std::function<void()>> m_postQueue;
    bool m_postClosed = false;
    std::atomic<bool> m_wakePending { false };
    std::vector<Frame*> m_frames; // the nested loops, innermost last
    DragSession* m_drag = nullptr; // the drag whose loop runs, until it lets go
    bool m_quitRequested = false;
    std::atomic<bool> m_unattended { false }; // for good: set by quitUnattended, from any thread
    bool m_mainLoopEnded = false;             // until the main loop runs again
    bool m_inFarewell = false;
    std::atomic<int> m_exitCode { 0 };
    std::vector<Window::Impl*> m_nativeWindows;
};

} // namespace glimra::ui
