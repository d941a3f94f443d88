/*
 * Runs an event loop without a display, on a clock that moves only through advanceClock or when a
 * turn has nothing to do but wait for a timer. A turn of processEvents tries queued input first,
 * then a pending wake, posts, a drag and the next deadline, and blocks only when none of them
 * applies. wake ends that block through a flag guarded by the mutex.
 */
#include "glimra/ui/offscreen/offscreenPlatform.h"

#include "glimra/ui/offscreen/memoryClipboard.h"
#include "glimra/ui/offscreen/offscreenWindow.h"
#include "glimra/ui/displayBounds.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace glimra::ui::offscreen {

namespace {
// Long enough for any worker a test waits for; a loop idle this long waits for nothing.
constexpr auto idleLimit = std::chrono::seconds(60);
} // namespace

// The clock starts an hour after the epoch, so a default-constructed time point already lies in
// the past.
OffscreenPlatform::OffscreenPlatform()
    : m_now(TimerManager::TimePoint {} + std::chrono::hours(1))
{
    m_clipboard = std::make_unique<MemoryClipboard>();
}

OffscreenPlatform::~OffscreenPlatform() = default;

std::unique_ptr<Window::Impl> OffscreenPlatform::makeWindow(Window& owner, const Rect& rect, const std::string& title,
    Window::Impl::Callbacks callbacks)
{
    return std::make_unique<OffscreenWindow>(*this, owner, rect, title, std::move(callbacks));
}

Rect OffscreenPlatform::displayBoundsAt(Point screenPoint)
{
    // A copy, so that cutting off the panel does not shrink the stored display.
    std::vector<Rect> usable = m_displays;
    Rect& primary = usable.front();
    // The top never passes the bottom: on a display from 0 to 1080, a panel of 30 gives top 30,
    // one of 2000 gives 1080 and a negative one 0.
    primary.top = std::min(primary.bottom, primary.top + std::max(0, m_primaryPanelHeight));
    return displayNearest(usable, screenPoint);
}

void OffscreenPlatform::setDisplays(std::vector<Rect> displays)
{
    if (!displays.empty())
        m_displays = std::move(displays);
}

bool OffscreenPlatform::showSimpleMessageBox(const std::string& title, const std::string& text)
{
    m_messageBoxes.push_back({ title, text });
    return true;
}

OffscreenWindow& OffscreenPlatform::windowOf(const Window& window)
{
    return static_cast<OffscreenWindow&>(*window.impl());
}

bool OffscreenPlatform::pressKey(Key key, KeyModifier modifiers, const std::string& text)
{
    if (!m_inputFocus)
        return false;
    m_inputFocus->pressKey(key, modifiers, text);
    return true;
}

void OffscreenPlatform::advanceClock(std::chrono::milliseconds duration)
{
    const auto target = m_now + duration;
    // The next deadline is asked for anew after each firing, since a callback may add or stop
    // timers. With deadlines at 30 and 90 ms and a move of 100 ms, the clock stops at 30, then at
    // 90, and ends at 100.
    while (auto next = timers().nextDeadline()) {
        if (*next > target)
            break;
        // An overdue timer fires at the present time; the clock is not set back to its deadline.
        if (*next > m_now)
            m_now = *next;
        timers().fireDue();
    }
    m_now = target;
}

std::vector<std::filesystem::path> OffscreenPlatform::writePictures(const std::filesystem::path& directory,
    const std::string& prefix) const
{
    std::vector<std::filesystem::path> written;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    int index = 0;
    for (const Window::Impl* native : nativeWindows()) {
        const auto picture = static_cast<const OffscreenWindow*>(native)->picture();
        if (picture.isEmpty())
            continue;
        std::string title = native->title();
        // Each byte that is not a letter or digit becomes an underscore, so path separators cannot
        // get into the name: "a/b c" gives "a_b_c".
        for (char& c : title) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        // The number keeps windows with equal titles apart; windows without a picture do not use
        // one up.
        auto file = directory / (prefix + "-" + std::to_string(index++) + "-" + title + ".png");
        if (picture.writePng(file.string()))
            written.push_back(std::move(file));
    }
    return written;
}

void OffscreenPlatform::processPending()
{
    // A post may queue another, so this repeats until none is left; the frame then shows what all
    // of them did.
    while (hasQueuedPosts())
        drainPosts();
    paintWindows();
}

void OffscreenPlatform::queueInput(std::function<void()> step)
{
    if (step)
        m_input.push_back(std::move(step));
}

bool OffscreenPlatform::deliverNextInput()
{
    if (m_input.empty())
        return false;
    // The step leaves the queue before it runs: a loop inside it calls this method again and must
    // find the step after it.
    const std::function<void()> step = std::move(m_input.front());
    m_input.pop_front();
    step(); // may run a drag's loop, which takes the steps after it
    return true;
}

void OffscreenPlatform::processEvents(std::optional<TimerManager::TimePoint> deadline)
{
    if (deliverNextInput())
        return;
    {
        std::lock_guard lock(m_wakeMutex);
        if (std::exchange(m_woken, false))
            return;
    }
    if (hasQueuedPosts())
        return;
    if (activeDrag()) {
        if (deadline && *deadline <= m_now)
            return; // a timer is due
        // A real drag waits for the user's next move; time passing alone never ends it.
        throw std::logic_error("offscreen drag: no queued input drops or cancels it");
    }
    if (deadline) {
        // Nothing else to do: the virtual clock jumps to the next timer.
        if (*deadline > m_now)
            m_now = *deadline;
        return;
    }
    std::unique_lock lock(m_wakeMutex);
    // A wake that came after the check above has already set the flag, so this wait returns at
    // once instead of missing it.
    if (!m_wakeCondition.wait_for(lock, idleLimit, [this] { return m_woken; }))
        throw std::runtime_error("offscreen event loop: idle with no timer, post or quit to wait for");
    m_woken = false;
}

void OffscreenPlatform::wake()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_woken = true;
    }
    m_wakeCondition.notify_one();
}

void OffscreenPlatform::forgetNativeWindow(const Window::Impl* window)
{
    unregisterWindow(const_cast<Window::Impl*>(window));
    if (m_inputFocus == window)
        m_inputFocus = nullptr; // no window manager hands it on
}

} // namespace glimra::ui::offscreen
