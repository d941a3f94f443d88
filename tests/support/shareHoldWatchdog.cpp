#include "tests/support/shareHoldWatchdog.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace vantor::testing {

namespace {

constexpr auto sampleInterval = std::chrono::milliseconds(10);
constexpr int samplesHeld = 100;

std::string threadFolder(pid_t thread) { return "/proc/self/task/" + std::to_string(thread); }

/** Where the kernel has the task of `folder` in /proc wait: a function's name, or "0" while it runs. */
std::string waitChannel(const std::string& folder)
{
    std::ifstream file(folder + "/wchan");
    std::string name;
    std::getline(file, name);
    return name;
}

/** A look-up on a FUSE file system, or one that waits for a look-up of the same name to end. */
bool waitsOnALookUp(const std::string& channel)
{
    return channel == "d_alloc_parallel" || channel == "request_wait_answer" || channel.find("fuse") != std::string::npos;
}

/** The processes the thread started that have not been reaped. */
std::vector<pid_t> childrenOf(pid_t thread)
{
    std::ifstream file(threadFolder(thread) + "/children");
    std::vector<pid_t> children;
    for (pid_t child = 0; file >> child;)
        children.push_back(child);
    return children;
}

/**
 * posix_spawn's wait until its child runs the program (the kernel's vfork
 * wait, inlined into kernel_clone), while that child waits on a look-up: in
 * changing into a folder there, say, before it gets to run the program.
 */
bool waitsForAChildOnALookUp(pid_t thread, const std::string& channel)
{
    if (channel != "kernel_clone" && channel != "wait_for_vfork_done")
        return false;
    return std::ranges::any_of(childrenOf(thread),
                               [](pid_t child) { return waitsOnALookUp(waitChannel("/proc/" + std::to_string(child))); });
}

bool isHeld(pid_t thread)
{
    const std::string channel = waitChannel(threadFolder(thread));
    return waitsOnALookUp(channel) || waitsForAChildOnALookUp(thread, channel);
}

} // namespace

ShareHoldWatchdog::ShareHoldWatchdog(const HungShare& share)
    : m_share(share)
    , m_thread(::gettid())
    , m_watcher([this] { watch(); })
{
}

ShareHoldWatchdog::~ShareHoldWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
    m_watcher.join();
}

bool ShareHoldWatchdog::fired()
{
    std::lock_guard lock(m_mutex);
    return m_fired;
}

void ShareHoldWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    int held = 0;
    while (!m_changed.wait_for(lock, sampleInterval, [this] { return m_done; })) {
        held = isHeld(m_thread) ? held + 1 : 0;
        if (held < samplesHeld)
            continue;
        m_fired = true;
        m_share.askToEnd();
        return;
    }
}

} // namespace vantor::testing
