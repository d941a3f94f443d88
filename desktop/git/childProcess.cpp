#include "desktop/git/childProcess.h"

#include "common/uniqueFd.h"
#include "glimra/common/childReaper.h"
#include "glimra/common/logging.h"
#include "glimra/common/processLauncher.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantor::desktop {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

/** How long the group of a dropped child gets to end on SIGTERM before SIGKILL. */
constexpr auto droppedChildGrace = 1000ms;

[[noreturn]] void throwSystemError(int error, const char* what)
{
    throw boost::system::system_error(boost::system::error_code(error, boost::system::system_category()), what);
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

Pipe makePipe()
{
    int fds[2];
    // O_CLOEXEC: a child spawned by another thread at the same moment must not inherit our ends.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throwSystemError(errno, "pipe2");
    return { UniqueFd(fds[0]), UniqueFd(fds[1]) };
}

int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

/** exitCodeOf for what waitid tells of an exited child. */
int exitCodeOf(const siginfo_t& info)
{
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

} // namespace

struct ChildProcess::Impl {
    Impl(const asio::any_io_executor& executor, pid_t pid, int outFd, int errFd)
        : executor(executor)
        , pid(pid)
        , out(executor, outFd)
        , err(executor, errFd)
    {
        // The syscall directly: glibc 2.36's <sys/pidfd.h> lacks C linkage for C++.
        int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0)
            exitNotifier.emplace(executor, fd);
    }

    ~Impl()
    {
        if (exitCode)
            return;
        // The owner never waited. SIGTERM first: git removes its lock files on it (an
        // index.lock left by SIGKILL fails every later write of the repository). The
        // ChildReaper kills what is left of the group after the grace and reaps the child,
        // so dropping many children at once (closing their repository, quitting) holds
        // this thread for none of them.
        endGroup(droppedChildGrace);
        glimra::ChildReaper::killGroupAt(pid, *groupKillAt, pipesToHold());
    }

    /**
     * Copies of the read ends of the child's pipes, for the ChildReaper to hold
     * until the group is killed: git, or a hook cleaning up on SIGTERM, would
     * die of a write to a pipe closed under it before removing its lock files.
     */
    std::vector<int> pipesToHold()
    {
        std::vector<int> held;
        for (asio::readable_pipe* pipe : { &out, &err }) {
            if (!pipe->is_open())
                continue;
            if (const int copy = ::fcntl(pipe->native_handle(), F_DUPFD_CLOEXEC, 0); copy >= 0)
                held.push_back(copy);
        }
        return held;
    }

    /** SIGTERM to the child's group now, and SIGKILL to what is left of it after `grace` at the latest. */
    void endGroup(std::chrono::milliseconds grace)
    {
        ::kill(-pid, SIGTERM);
        killGroupBy(std::chrono::steady_clock::now() + grace);
    }

    void killGroupBy(std::chrono::steady_clock::time_point due)
    {
        if (!groupKillAt || due < *groupKillAt)
            groupKillAt = due;
    }

    /** What waitid tells of the child once it has exited, without reaping it; nothing while it runs. */
    std::optional<siginfo_t> exitInfo()
    {
        siginfo_t info {};
        int result;
        while ((result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT)) < 0
               && errno == EINTR) {
        }
        if (result == 0 && info.si_pid != pid)
            return std::nullopt;
        // An error means there is nothing left to wait for (reaped elsewhere); tryReap() reports it.
        return info;
    }

    /** True once the child has exited; it stays a zombie, keeping its process group id reserved. */
    bool hasExited() { return exitInfo().has_value(); }

    /**
     * Returns once the child has exited, without reaping it. A wake of the
     * pidfd is only a hint (the reactor can report readiness that belongs to a
     * descriptor closed a moment ago), so the exit is checked before returning.
     */
    asio::awaitable<void> exited()
    {
        auto delay = 1ms;
        while (!hasExited()) {
            if (exitNotifier) {
                co_await exitNotifier->async_wait(asio::posix::descriptor_base::wait_read, asio::use_awaitable);
                continue;
            }
            // Without pidfd (an old kernel) we poll, backing off to a few checks a second.
            asio::steady_timer timer(executor, delay);
            co_await timer.async_wait(asio::use_awaitable);
            delay = std::min<std::chrono::milliseconds>(delay * 2, 50ms);
        }
    }

    /** Returns once the child has exited; when its group is to be killed, it is killed at its time if the child runs on. */
    asio::awaitable<void> exitedOrKilled()
    {
        if (groupKillAt) {
            asio::steady_timer timer(executor, *groupKillAt);
            auto [order, exitError, timerError] = co_await asio::experimental::make_parallel_group(
                asio::co_spawn(executor, exited(), asio::deferred),
                timer.async_wait(asio::deferred))
                .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
            if (order[0] == 0 && exitError)
                std::rethrow_exception(exitError); // cancelled
            if (order[0] == 1 && !timerError)
                ::kill(-pid, SIGKILL);
        }
        co_await exited();
    }

    /** Reaps the child when it has exited, never blocking; false while it still runs. */
    bool tryReap()
    {
        if (exitCode)
            return true;
        int status = 0;
        pid_t result;
        while ((result = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (result == 0)
            return false;
        if (result < 0) {
            glimra::logWarning() << "ChildProcess: cannot reap process " << pid << ": " << std::strerror(errno);
            exitCode = -1;
        } else {
            exitCode = exitCodeOf(status);
        }
        exitNotifier.reset();
        return true;
    }

    /**
     * After the child has exited: reaps it, unless its group is still to be
     * killed, which the ChildReaper then does at its time before it reaps it.
     */
    int settle()
    {
        if (groupKillAt && std::chrono::steady_clock::now() < *groupKillAt) {
            if (const auto info = exitInfo(); info && info->si_pid == pid) {
                exitCode = exitCodeOf(*info);
                exitNotifier.reset();
                glimra::ChildReaper::killGroupAt(pid, *groupKillAt, pipesToHold());
                return *exitCode;
            }
        } else if (groupKillAt) {
            ::kill(-pid, SIGKILL); // what the child left behind; its zombie keeps the group id reserved
        }
        tryReap();
        return *exitCode;
    }

    /** Waits for the exit, the group killed at its time when it is to be, and settles the child. */
    asio::awaitable<int> reap()
    {
        if (!exitCode) {
            co_await exitedOrKilled();
            settle();
        }
        co_return *exitCode;
    }

    asio::any_io_executor executor;
    pid_t pid;
    std::optional<int> exitCode; // set once reaped, or handed to the ChildReaper
    std::optional<std::chrono::steady_clock::time_point> groupKillAt; // set once the group was asked to end
    asio::readable_pipe out;
    asio::readable_pipe err;
    std::optional<asio::posix::stream_descriptor> exitNotifier; // a pidfd, readable when the child exits
};

ChildProcess ChildProcess::start(const asio::any_io_executor& executor,
                                 const std::filesystem::path& executable,
                                 const std::vector<std::string>& arguments,
                                 const std::vector<std::string>* environment,
                                 int standardInput)
{
    Pipe out = makePipe();
    Pipe err = makePipe();

    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(executable.string());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    glimra::LaunchOptions options;
    options.newSession = true;
    options.standardInput = standardInput;
    options.standardOutput = out.write.get();
    options.standardError = err.write.get();
    options.environment = environment;
    auto pid = glimra::launchProcess(argv, options);
    if (!pid)
        throwSystemError(pid.error().value(), "launchProcess");

    // Closing our copies of the write ends lets the pipes report their end once the child
    // (and whatever inherited them from it) has closed them.
    out.write.reset();
    err.write.reset();
    auto impl = std::make_unique<Impl>(executor, *pid, out.read.get(), err.read.get());
    out.read.release();
    err.read.release();
    return ChildProcess(std::move(impl));
}

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

pid_t ChildProcess::id() const
{
    return m_impl->pid;
}

asio::readable_pipe& ChildProcess::standardOutput()
{
    return m_impl->out;
}

asio::readable_pipe& ChildProcess::standardError()
{
    return m_impl->err;
}

asio::awaitable<int> ChildProcess::wait()
{
    co_return co_await m_impl->reap();
}

asio::awaitable<void> ChildProcess::exited()
{
    if (!m_impl->exitCode)
        co_await m_impl->exited();
}

void ChildProcess::killGroupAt(std::chrono::steady_clock::time_point due)
{
    m_impl->killGroupBy(due);
}

asio::awaitable<int> ChildProcess::terminate(std::chrono::milliseconds grace)
{
    if (!m_impl->exitCode)
        m_impl->endGroup(grace);
    co_return co_await m_impl->reap();
}

} // namespace vantor::desktop
