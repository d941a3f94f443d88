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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace glimra {

namespace {

using Clock = std::chrono::steady_clock;

/** How often children are checked when the kernel gives no pidfd to wait on. */
constexpr int checkIntervalWithoutPidfd = 50; // milliseconds

/**
 * How long the output of a child that has exited may stay open before the
 * child is reported anyway: something it started holds the pipe, and may never let go.
 */
constexpr auto outputGraceAfterExit = std::chrono::milliseconds(250);

/**
 * How many reads of 4 KiB a held pipe gets in a turn of the reaper: a group
 * writing without end must not keep the other children's times from being kept.
 */
constexpr int heldReadsPerTurn = 16;

struct Child {
    pid_t pid = -1;
    int exitNotifier = -1; // a pidfd, readable once the child has exited; -1 on kernels without
    int output = -1;       // the captured pipe until its end
    ChildReaper::OnExit onExit;
    // Set once the child has exited. It stays a zombie, unreaped, until its output
    // ends: its pid, and so its process group's id, cannot be taken by another
    // process while what it started may still be signalled.
    std::optional<int> exitStatus;
    std::optional<int> waitStatus; // set once reaped
    std::optional<Clock::time_point> reportBy; // exited with its output still open: reported then
    std::optional<Clock::time_point> deadline; // the group is killed then, if anything of it is left
    std::optional<Clock::time_point> groupKillAt; // killGroupAt's time: the child is reaped only after it
    std::vector<int> heldOutput;                  // pipes the group writes to, read and dropped until the kill
    bool reported = false;                     // onExit has run; what still comes is read and dropped
    bool outputAbandoned = false;              // the group was killed after the child exited: stop reading
    std::string captured;
};

/** The waitpid form of what waitid reports of an exited child. */
int waitStatusOf(const siginfo_t& info)
{
    switch (info.si_code) {
    case CLD_EXITED:
        return (info.si_status & 0xff) << 8;
    case CLD_DUMPED:
        return info.si_status | 0x80;
    default:
        return info.si_status; // CLD_KILLED
    }
}

class Reaper {
public:
    static Reaper& instance()
    {
        // Never destroyed: a child may still be handed over while the process exits.
        static Reaper* reaper = new Reaper;
        return *reaper;
    }

    void adopt(pid_t pid, int output, ChildReaper::OnExit onExit, std::optional<Clock::time_point> deadline)
    {
        Child child = watched(pid);
        if (output >= 0)
            ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
        child.output = output;
        child.onExit = std::move(onExit);
        child.deadline = deadline;
        add(std::move(child));
    }

    void killGroupAt(pid_t pid, Clock::time_point killAt, std::vector<int> heldOutput)
    {
        Child child = watched(pid);
        child.groupKillAt = killAt;
        for (int output : heldOutput)
            ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
        child.heldOutput = std::move(heldOutput);
        add(std::move(child));
    }

    void awaitGroupKills()
    {
        std::unique_lock lock(m_mutex);
        m_groupsKilled.wait(lock, [this] {
            return std::ranges::none_of(m_children, [](const Child& child) { return child.groupKillAt.has_value(); });
        });
    }

    bool signalGroup(pid_t pid, int signal)
    {
        // Reaping happens under this lock too: an unreaped child keeps its group id reserved.
        std::lock_guard lock(m_mutex);
        for (Child& child : m_children) {
            if (child.pid != pid || child.waitStatus)
                continue;
            const bool sent = ::kill(-pid, signal) == 0;
            if (signal == SIGKILL && child.groupKillAt) {
                groupKilled(child); // now, not to be again
                m_groupsKilled.notify_all();
                wake();
            }
            if (child.exitStatus && signal == SIGKILL) {
                // What the child left behind is ended; a holder outside its group must not keep it here.
                child.outputAbandoned = true;
                wake();
            }
            return sent;
        }
        return false;
    }

private:
    Reaper()
        : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        startThread("child reaper", [this] { run(); }).detach();
    }

    static Child watched(pid_t pid)
    {
        Child child;
        child.pid = pid;
        // The syscall directly: glibc 2.36's <sys/pidfd.h> lacks C linkage for C++.
        child.exitNotifier = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (child.exitNotifier >= 0)
            ::fcntl(child.exitNotifier, F_SETFD, FD_CLOEXEC);
        return child;
    }

    void add(Child child)
    {
        {
            std::lock_guard lock(m_mutex);
            m_children.push_back(std::move(child));
        }
        wake();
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
            for (Child& child : collectDue()) {
                if (!child.onExit)
                    continue;
                try {
                    child.onExit({ *child.exitStatus, std::move(child.captured) });
                } catch (...) {
                    logError() << "ChildReaper: the exit handler of process " << child.pid << " threw";
                }
            }
        }
    }

    /** Sleeps until a child exits, an output pipe has data or ends, a child is adopted or a time is due. */
    void waitForAChange()
    {
        std::vector<pollfd> watched;
        int timeout = m_wake < 0 ? checkIntervalWithoutPidfd : -1; // without the eventfd, a change would not wake the poll
        watched.push_back({ m_wake, POLLIN, 0 });
        {
            std::lock_guard lock(m_mutex);
            const auto now = Clock::now();
            for (const Child& child : m_children) {
                if (!child.exitStatus) {
                    if (child.exitNotifier >= 0)
                        watched.push_back({ child.exitNotifier, POLLIN, 0 });
                    else
                        timeout = shorter(timeout, checkIntervalWithoutPidfd);
                }
                if (child.output >= 0)
                    watched.push_back({ child.output, POLLIN, 0 });
                for (int output : child.heldOutput)
                    watched.push_back({ output, POLLIN, 0 });
                for (const auto& due : { child.reported ? std::nullopt : child.reportBy, child.deadline, child.groupKillAt }) {
                    if (due)
                        timeout = shorter(timeout, millisecondsUntil(*due, now));
                }
            }
        }
        while (::poll(watched.data(), watched.size(), timeout) < 0 && errno == EINTR) {
        }
        std::uint64_t count = 0;
        if (m_wake >= 0)
            (void)!::read(m_wake, &count, sizeof count);
    }

    static int shorter(int timeout, int candidate) { return timeout < 0 ? candidate : std::min(timeout, candidate); }

    static int millisecondsUntil(Clock::time_point due, Clock::time_point now)
    {
        if (due <= now)
            return 0;
        // Rounded up: a poll that wakes a moment early would find nothing due and spin.
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    }

    /**
     * Reads what the pipes hold, notes exits, kills what is past its deadline and
     * reaps what is done, never blocking; returns the children to report now.
     */
    std::vector<Child> collectDue()
    {
        std::vector<Child> due;
        std::lock_guard lock(m_mutex);
        const auto now = Clock::now();
        bool groupsKilled = false;
        for (auto it = m_children.begin(); it != m_children.end();) {
            Child& child = *it;
            drainOutput(child);
            dropHeldOutput(child);
            noteExit(child, now);
            if (child.deadline && *child.deadline <= now)
                killAtDeadline(child);
            if (child.groupKillAt && *child.groupKillAt <= now) {
                if (!child.waitStatus)
                    ::kill(-child.pid, SIGKILL); // unreaped: the group id is still this child's
                groupKilled(child);
                groupsKilled = true;
            }
            if (child.outputAbandoned)
                closeOutput(child);
            if (child.exitStatus && child.output < 0 && !child.groupKillAt) {
                reap(child);
                if (!child.reported)
                    due.push_back(std::move(child));
                it = m_children.erase(it);
                continue;
            }
            if (child.reportBy && *child.reportBy <= now && !child.reported) {
                // Reported with what came so far; the entry stays until the output ends.
                Child report;
                report.pid = child.pid;
                report.exitStatus = child.exitStatus;
                report.onExit = std::move(child.onExit);
                report.captured = std::move(child.captured);
                child.captured.clear();
                child.reported = true;
                due.push_back(std::move(report));
            }
            ++it;
        }
        if (groupsKilled)
            m_groupsKilled.notify_all();
        return due;
    }

    /**
     * Reads what `output` holds now, `maxReads` reads at most, appending it
     * to `into` when given; true once the pipe has ended (or failed, which
     * ends it the same).
     */
    static bool readToNow(int output, std::string* into, int maxReads = std::numeric_limits<int>::max())
    {
        char buffer[4096];
        for (int reads = 0; reads < maxReads;) {
            const ssize_t count = ::read(output, buffer, sizeof buffer);
            if (count > 0) {
                if (into)
                    into->append(buffer, static_cast<std::size_t>(count));
                ++reads;
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            return !(count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        }
        return false; // more may wait: the poll tells so at once
    }

    static void drainOutput(Child& child)
    {
        if (child.output >= 0 && readToNow(child.output, child.reported ? nullptr : &child.captured))
            closeOutput(child);
    }

    /** Reads and drops what the held pipes hold; closes each one that has ended. */
    static void dropHeldOutput(Child& child)
    {
        std::erase_if(child.heldOutput, [](int output) {
            if (!readToNow(output, nullptr, heldReadsPerTurn))
                return false;
            ::close(output);
            return true;
        });
    }

    /** The group was killed: nothing of it is to be waited for in its pipes any more. */
    static void groupKilled(Child& child)
    {
        child.groupKillAt.reset();
        for (int output : child.heldOutput)
            ::close(output);
        child.heldOutput.clear();
    }

    static void closeOutput(Child& child)
    {
        if (child.output >= 0)
            ::close(child.output);
        child.output = -1;
    }

    /** Notes that the child has exited, leaving it a zombie (WNOWAIT) so that its ids stay reserved. */
    static void noteExit(Child& child, Clock::time_point now)
    {
        if (child.exitStatus)
            return;
        siginfo_t info {};
        int result;
        while ((result = ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT)) < 0
            && errno == EINTR) {
        }
        if (result == 0 && info.si_pid == 0)
            return; // still running
        if (result < 0) {
            logWarning() << "ChildReaper: cannot wait for process " << child.pid << ": " << std::strerror(errno);
            child.exitStatus = -1;
            child.waitStatus = -1; // nothing left to reap, nor to signal
        } else {
            child.exitStatus = waitStatusOf(info);
        }
        if (child.exitNotifier >= 0)
            ::close(child.exitNotifier); // stays readable from now on
        child.exitNotifier = -1;
        if (child.output >= 0)
            child.reportBy = now + outputGraceAfterExit;
    }

    static void killAtDeadline(Child& child)
    {
        if (!child.waitStatus)
            ::kill(-child.pid, SIGKILL); // unreaped: the group id is still this child's
        child.deadline.reset();
        child.outputAbandoned = true; // a holder outside the group must not keep the child here
    }

    static void reap(Child& child)
    {
        if (child.waitStatus)
            return;
        int status = 0;
        pid_t result;
        while ((result = ::waitpid(child.pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (result < 0)
            logWarning() << "ChildReaper: cannot reap process " << child.pid << ": " << std::strerror(errno);
        child.waitStatus = result < 0 ? -1 : status;
    }

    const int m_wake; // an eventfd: adopt() wakes the poll with it
    std::mutex m_mutex;
    std::condition_variable m_groupsKilled; // a group handed to killGroupAt was killed
    std::vector<Child> m_children; // adopted and not yet done
};

} // namespace

void ChildReaper::adopt(pid_t pid, int output, OnExit onExit, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    Reaper::instance().adopt(pid, output, std::move(onExit), deadline);
}

void ChildReaper::killGroupAt(pid_t pid, std::chrono::steady_clock::time_point killAt, std::vector<int> heldOutput)
{
    Reaper::instance().killGroupAt(pid, killAt, std::move(heldOutput));
}

void ChildReaper::awaitGroupKills()
{
    Reaper::instance().awaitGroupKills();
}

bool ChildReaper::signalGroup(pid_t pid, int signal)
{
    return Reaper::instance().signalGroup(pid, signal);
}

} // namespace glimra
