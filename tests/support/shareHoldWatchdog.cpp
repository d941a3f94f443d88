#include "tests/support/shareHoldWatchdog.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace vantor::testing {

namespace {

constexpr auto sampleInterval = std::chrono::milliseconds(10);
constexpr int samplesHeld = 100;

/** Where the kernel has the thread wait: a function's name, or "0" while it runs. */
std::string waitChannel(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/wchan");
    std::string name;
    std::getline(file, name);
    return name;
}

/** A look-up on a FUSE file system, or one that waits for a look-up of the same name to end. */
bool waitsOnALookUp(const std::string& channel)
{
    return channel == "d_alloc_parallel" || channel == "request_wait_answer" || channel.find("fuse") != std::string::npos;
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
        held = waitsOnALookUp(waitChannel(m_thread)) ? held + 1 : 0;
        if (held < samplesHeld)
            continue;
        m_fired = true;
        m_share.askToEnd();
        return;
    }
}

} // namespace vantor::testing
