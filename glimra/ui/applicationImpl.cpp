#include "glimra/ui/applicationImpl.h"

#include "glimra/gfx/fontManager.h"
#include "glimra/ui/dragSession.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace glimra::ui {

namespace {
std::shared_ptr<Application::Impl>& installedPlatform()
{
    static std::shared_ptr<Application::Impl> platform;
    return platform;
}
} // namespace

std::shared_ptr<Application::Impl> Application::Impl::instance()
{
    auto& platform = installedPlatform();
    if (!platform)
        throw std::logic_error("no platform installed");
    return platform;
}

void Application::Impl::install(std::shared_ptr<Impl> platform) { installedPlatform() = std::move(platform); }

Application::Impl::Impl()
    : m_timers([this] { return now(); })
{
}

Application::Impl::~Impl() = default;

std::shared_ptr<gfx::FontManager> Application::Impl::fontManager()
{
    if (!m_fontManager)
        m_fontManager = std::make_shared<gfx::FontconfigFontManager>();
    return m_fontManager;
}

TimerManager::TimePoint Application::Impl::now() const { return TimerManager::Clock::now(); }

// [SECTION] Loops

std::expected<int, std::error_code> Application::Impl::run()
{
    m_mainLoopEnded = false;
    Frame frame;
    runFrame(frame);
    m_quitRequested = false; // consumed by the main loop
    // What is still posted runs with nobody to answer it: the window that asked may be gone.
    m_mainLoopEnded = true;
    return m_exitCode.load();
}

int Application::Impl::runNested(Window*)
{
    cancelDrag();
    Frame frame;
    frame.nested = true;
    frame.farewell = isFarewellsOwn();
    runFrame(frame);
    return frame.result;
}

void Application::Impl::runFarewell(const std::function<void()>& farewell)
{
    m_inFarewell = true;
    struct End {
        bool& inFarewell;
        ~End() { inFarewell = false; }
    } end { m_inFarewell };
    farewell();
}

void Application::Impl::runFrame(Frame& frame)
{
    m_frames.push_back(&frame);
    struct Pop {
        std::vector<Frame*>& frames;
        ~Pop() { frames.pop_back(); }
    } pop { m_frames };
    while (!frame.done && !loopsEnd(frame.farewell))
        runTurn();
}

void Application::Impl::exitNested(int result)
{
    // Only the innermost loop ends: a dialog opened from a dialog must not end its parent's loop.
    if (m_frames.empty() || !m_frames.back()->nested)
        return;
    m_frames.back()->result = result;
    m_frames.back()->done = true;
    wake();
}

void Application::Impl::quit(int exitCode)
{
    // Every loop ends: a quit taken by a modal loop must still reach the main loop.
    m_quitRequested = true;
    m_exitCode = exitCode;
    wake();
}

void Application::Impl::quitUnattended()
{
    m_exitCode = 0;
    m_unattended = true;
    wake();
}

void Application::Impl::runTurn()
{
    takeInput();
    runQueuedWork();
}

void Application::Impl::takeInput()
{
    std::optional<TimerManager::TimePoint> deadline = m_timers.nextDeadline();
    const bool somethingPending = hasQueuedPosts()
        || std::any_of(m_nativeWindows.begin(), m_nativeWindows.end(), [](auto* w) { return w->hasPendingPaint(); });
    if (somethingPending)
        deadline = now(); // look at input without waiting
    processEvents(deadline);
}

void Application::Impl::runQueuedWork()
{
    m_wakePending = false; // before taking the queue: a racing post either lands in it or wakes us again
    drainPosts();
    m_timers.fireDue();
    paintWindows();
}

void Application::Impl::paintWindows()
{
    // A paint may close a window (and unregister it): walk a copy, checking each is still there.
    const auto windows = m_nativeWindows;
    for (Window::Impl* window : windows) {
        if (std::find(m_nativeWindows.begin(), m_nativeWindows.end(), window) != m_nativeWindows.end())
            window->paintPending();
    }
}

// [SECTION] Drags

void Application::Impl::runDrag(DragSession& session)
{
    if (m_drag)
        return; // one drag at a time
    m_drag = &session;
    struct LetGo {
        Impl& platform;
        ~LetGo() { platform.letGoOfDrag(); }
    } letGo { *this };
    dragBegan(session);
    while (!session.isFinished() && !isQuitting()) {
        takeInput();
        // The drop's own turn ends here: what it posted runs in the loop the drag started
        // from, with the pointer let go, where a question it asks can be answered.
        if (session.isFinished())
            break;
        runQueuedWork();
    }
    session.cancel(); // a quit ended the loop; nothing after a drop or a cancel
}

void Application::Impl::cancelDrag()
{
    if (!m_drag)
        return;
    m_drag->cancel();
    letGoOfDrag();
}

void Application::Impl::letGoOfDrag()
{
    if (DragSession* drag = std::exchange(m_drag, nullptr))
        dragEnded(*drag);
}

// [SECTION] Timers

void Application::Impl::startTimer(std::uint64_t key, std::uint64_t intervalMs, std::function<void()> callback)
{
    m_timers.start(key, std::chrono::milliseconds(intervalMs), std::move(callback));
}

void Application::Impl::stopTimer(std::uint64_t key) { m_timers.stop(key); }

void Application::Impl::startAnimationTimer(std::uint64_t key, std::function<void()> callback)
{
    startTimer(key, 16, std::move(callback));
}

void Application::Impl::stopAnimationTimer(std::uint64_t key) { stopTimer(key); }

// [SECTION] Post queue

void Application::Impl::post(std::function<void()> callable)
{
    if (!callable)
        return;
    if (enqueuePost(std::move(callable)) == 0)
        return;
    // At most one wake is outstanding however many callables are queued.
    if (!m_wakePending.exchange(true))
        wake();
}

std::size_t Application::Impl::enqueuePost(std::function<void()> callable)
{
    std::function<void()> dropped;
    std::lock_guard lock(m_postMutex);
    if (m_postClosed) {
        dropped = std::move(callable); // destroyed unrun, after the mutex is released
        return 0;
    }
    m_postQueue.push_back(std::move(callable));
    return m_postQueue.size();
}

bool Application::Impl::hasQueuedPosts() const
{
    std::lock_guard lock(m_postMutex);
    return !m_postQueue.empty();
}

void Application::Impl::drainPosts()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(m_postMutex);
        batch.swap(m_postQueue);
    }
    for (auto& callable : batch)
        callable();
}

void Application::Impl::drainAndClosePosts()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(m_postMutex);
        batch.swap(m_postQueue);
        m_postClosed = true;
    }
    for (auto& callable : batch)
        callable();
}

// [SECTION] Native windows

void Application::Impl::registerWindow(Window::Impl* window) { m_nativeWindows.push_back(window); }

void Application::Impl::unregisterWindow(Window::Impl* window)
{
    std::erase(m_nativeWindows, window);
    if (m_drag)
        m_drag->forgetWindow(window);
}

} // namespace glimra::ui
