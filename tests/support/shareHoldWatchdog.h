#pragma once

// Tests whose own thread must never wait on a HungShare: the window's UI
// thread, which the test drives. A thread the share holds waits until the
// share goes; the watchdog lets the share go once it holds the thread, so the
// test ends and reports the fault instead of hanging.

#include "tests/support/hungShare.h"

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantor::testing {

/**
 * Watches the thread that made it. It counts as held by the share while its
 * kernel wait channel is a look-up there: its own, sent to the share, or one
 * of the same name it waits behind; or while it waits in posix_spawn for a
 * child that is held so before it runs its program. Only when seen so on a
 * second of samples in a row: a look-up of a local file may wait a moment too.
 */
class ShareHoldWatchdog {
public:
    explicit ShareHoldWatchdog(const HungShare& share);
    ~ShareHoldWatchdog();
    ShareHoldWatchdog(const ShareHoldWatchdog&) = delete;
    ShareHoldWatchdog& operator=(const ShareHoldWatchdog&) = delete;

    /** Whether the share held the thread, and was let go for it. */
    bool fired();

private:
    void watch();

    const HungShare& m_share;
    const pid_t m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_watcher; // last: starts once the rest is built
};

} // namespace vantor::testing
