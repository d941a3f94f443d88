#include "glimra/common/childReaper.h"

#include "glimra/common/logging.h"
#include "glimra/common/programThread.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace glimra {

namespace {

/** How often children are checked when the kernel gives no pidfd to wait on. */
constexpr int checkIntervalWithoutPidfd = 50; // milliseconds

struct Child {
    pid_t pid = -1;
    int exitNotifier = -1; // a pidfd, readable once the child has exited; -1 on kernels without
    int output = -1;       // the captured pipe until its end
    ChildReaper::OnExit onExit;
    std::optional<int> waitStatus; // set once reaped
    std::string captured;
};

class Reaper {
public:
    static Reaper& instance()
    {
        // Never destroyed: a child may still be handed over while the process exits.
        static Reaper* reaper = new Reaper;
        return *reaper;
    }

    void adopt(pid_t pid, int output, ChildReaper::OnExit onExit)
    {
        Child child;
        child.pid = pid;
        // The syscall directly: glibc 2.36's <sys/pidfd.h> lacks C linkage for C++.
        child.exitNotifier = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (child.exitNotifier >= 0)
            ::fcntl(child.exitNotifier, F_SETFD, FD_CLOEXEC);
        if (output >= 0)
            ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
        child.output = output;
        child.onExit = std::move(onExit);
        {
            std::lock_guard lock(m_mutex);
            m_children.push_back(std::move(child));
        }
        wake();
    }

    bool signalGroup(pid_t pid, int signal)
    {
        // Reaping happens under this lock too: an unreaped child keeps its group id reserved.
        std::lock_guard lock(m_mutex);
        for (const Child& child : m_children) {
            if (child.pid == pid && !child.waitStatus)
                return ::kill(-pid, signal) == 0;
        }
        return false;
    }

private:
    Reaper()
        : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        startThread("child reaper", [this] { run(); }).detach();
    }

    void wake()
    {
        const std::uint64_t one = 1;
        if (m_wake >= 0)
            (void)!::write(m_wake, &one, sizeof one);
    }

    [[noreturn]] void run()
    {
        for (;;) {
            waitForAChange();
            for (Child& child : collectFinished()) {
                if (!child.onExit)
                    continue;
                try {
                    child.onExit({ *child.waitStatus, std::move(child.captured) });
                } catch (...) {
                    logError() << "ChildReaper: the exit handler of process " << child.pid << " threw";
                }
            }
        }
    }

    /** Sleeps until a child exits, an output pipe has data or ends, or a child is adopted. */
    void waitForAChange()
    {
        std::vector<pollfd> watched;
        bool blind = m_wake < 0; // some change would not wake the poll: look again after a while
        watched.push_back({ m_wake, POLLIN, 0 });
        {
            std::lock_guard lock(m_mutex);
            for (const Child& child : m_children) {
                if (!child.waitStatus) {
                    if (child.exitNotifier >= 0)
                        watched.push_back({ child.exitNotifier, POLLIN, 0 });
                    else
                        blind = true;
                }
                if (child.output >= 0)
                    watched.push_back({ child.output, POLLIN, 0 });
            }
        }
        while (::poll(watched.data(), watched.size(), blind ? checkIntervalWithoutPidfd : -1) < 0 && errno == EINTR) {
        }
        std::uint64_t count = 0;
        if (m_wake >= 0)
            (void)!::read(m_wake, &count, sizeof count);
    }

    /** Reads what the pipes hold and reaps what has exited, never blocking; returns the children that are done. */
    std::vector<Child> collectFinished()
    {
        std::vector<Child> finished;
        std::lock_guard lock(m_mutex);
        for (auto it = m_children.begin(); it != m_children.end();) {
            drainOutput(*it);
            reapIfExited(*it);
            if (it->waitStatus && it->output < 0) {
                finished.push_back(std::move(*it));
                it = m_children.erase(it);
            } else {
                ++it;
            }
        }
        return finished;
    }

    static void drainOutput(Child& child)
    {
        char buffer[4096];
        while (child.output >= 0) {
            const ssize_t count = ::read(child.output, buffer, sizeof buffer);
            if (count > 0) {
                child.captured.append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            ::close(child.output); // its end, or an error that ends it the same
            child.output = -1;
        }
    }

    static void reapIfExited(Child& child)
    {
        if (child.waitStatus)
            return;
        int status = 0;
        pid_t result;
        while ((result = ::waitpid(child.pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (result == 0)
            return;
        if (result < 0) {
            logWarning() << "ChildReaper: cannot reap process " << child.pid << ": " << std::strerror(errno);
            status = -1;
        }
        child.waitStatus = status;
        if (child.exitNotifier >= 0)
            ::close(child.exitNotifier);
        child.exitNotifier = -1;
    }

    const int m_wake; // an eventfd: adopt() wakes the poll with it
    std::mutex m_mutex;
    std::vector<Child> m_children; // adopted and not yet done
};

} // namespace

void ChildReaper::adopt(pid_t pid, int output, OnExit onExit)
{
    Reaper::instance().adopt(pid, output, std::move(onExit));
}

bool ChildReaper::signalGroup(pid_t pid, int signal)
{
    return Reaper::instance().signalGroup(pid, signal);
}

} // namespace glimra
