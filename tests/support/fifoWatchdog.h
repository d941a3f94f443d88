#pragma once

// Tests that hand a FIFO to code that must never open it for reading: a
// reader that does would wait for a writer for ever. The watchdog lets such
// a reader go (it reads end of file) once a limit has passed, so the test
// ends and reports the fault instead of hanging.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vantor::testing {

/** Lets every reader waiting in open() on `fifo` go on: it opens it and reads end of file. */
inline void releaseFifoReaders(const std::filesystem::path& fifo)
{
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); // fails when no reader waits
    if (fd >= 0)
        ::close(fd);
}

/** A git folder (HEAD, objects/, refs/) whose "config" is a FIFO; returns the FIFO. */
inline std::filesystem::path makeGitFolderWithFifoConfig(const std::filesystem::path& gitDir)
{
    std::filesystem::create_directories(gitDir / "objects");
    std::filesystem::create_directories(gitDir / "refs");
    std::ofstream(gitDir / "HEAD") << "ref: refs/heads/main\n";
    if (::mkfifo((gitDir / "config").c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    return gitDir / "config";
}

/** Releases the readers of `fifo` when `limit` passes before the watchdog is destroyed. */
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::filesystem::path fifo, std::chrono::milliseconds limit = std::chrono::seconds(10))
        : m_fifo(std::move(fifo))
        , m_thread([this, limit] { watch(limit); })
    {
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
        releaseFifoReaders(m_fifo);
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    /** Whether a reader was still waiting on the FIFO when the limit passed. */
    bool fired()
    {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    void watch(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        if (m_changed.wait_for(lock, limit, [this] { return m_done; }))
            return;
        // Keep releasing: a reader may open the FIFO again after the first release.
        while (!m_done) {
            const int fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                m_fired = true;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; });
        }
    }

    std::filesystem::path m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread; // last: starts once the rest is built
};

} // namespace vantor::testing
