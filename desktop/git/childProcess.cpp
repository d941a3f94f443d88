#include "desktop/git/childProcess.h"

#include "common/uniqueFd.h"
#include "desktop/git/processStatus.h"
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
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantor::desktop {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

/** How long a destructor waits for a child it killed before handing it to the ChildReaper. */
constexpr auto killedChildGrace = 2000ms;
/** How long a destructor waits for a child to end on SIGTERM: a moment, as it blocks the thread. */
constexpr auto terminatedChildGrace = 1000ms;
/**
 * How long a child ended with SIGTERM may wait in the kernel without a break
 * before it counts as held there (a dead network mount) rather than busy (its
 * lock file removed from a slow disk, a fork): a process waits there for
 * moments all the time, and SIGKILL too soon leaves the lock.
 */
constexpr auto heldInKernel = 100ms;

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
        // Last resort when the owner never waited. SIGTERM first: git removes its lock files on
        // it (an index.lock left by SIGKILL fails every later write of the repository), and
        // ends at once. SIGKILL then ends what is left of the group; the child, a zombie
        // by then or still running, keeps the group's id. One stuck in the kernel (a dead
        // network mount) is handed over rather than freezing this worker with it: a moment
        // after SIGTERM, at once after SIGKILL, so that dropping many such children
        // (closing their repository, quitting) costs no grace each.
        ::kill(-pid, SIGTERM);
        within(terminatedChildGrace, heldInKernel, [this] { return hasExited(); });
        ::kill(-pid, SIGKILL);
        if (!within(killedChildGrace, 0ms, [this] { return tryReap(); })) {
            glimra::logWarning() << "ChildProcess: process " << pid << " outlived SIGKILL; reaped later";
            glimra::ChildReaper::adopt(pid);
        }
    }

    /**
     * Whether `done` (the child's exit, or its reaping) comes true within
     * `limit`, waiting on this thread; false as soon as the child has waited
     * uninterruptibly in the kernel, where the signal that ends it does not
     * reach, for `held` without a break (at once with none).
     */
    template<typename Done>
    bool within(std::chrono::milliseconds limit, std::chrono::milliseconds held, Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::optional<std::chrono::steady_clock::time_point> inKernelSince;
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (!processStatus(pid).waitsInKernel())
                inKernelSince.reset();
            else if (!inKernelSince)
                inKernelSince = now;
            if (inKernelSince && now - *inKernelSince >= held)
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            if (left.count() <= 0)
                return false;
            // Looked at often while it waits in the kernel: a break there is what tells it busy.
            const int slice = static_cast<int>(std::min<std::int64_t>(left.count(), inKernelSince ? 5 : 50));
            if (exitNotifier) {
                pollfd exit { exitNotifier->native_handle(), POLLIN, 0 };
                ::poll(&exit, 1, slice);
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        return true;
    }

    /** True once the child has exited; it stays a zombie, keeping its process group id reserved. */
    bool hasExited()
    {
        siginfo_t info {};
        int result;
        while ((result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT)) < 0
               && errno == EINTR) {
        }
        // An error means there is nothing left to wait for (reaped elsewhere); tryReap() reports it.
        return result < 0 || info.si_pid == pid;
    }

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

    /** Waits for the exit and reaps the child. */
    asio::awaitable<int> reap()
    {
        while (!tryReap())
            co_await exited();
        co_return *exitCode;
    }

    asio::any_io_executor executor;
    pid_t pid;
    std::optional<int> exitCode; // set once reaped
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

asio::awaitable<int> ChildProcess::terminate(std::chrono::milliseconds grace)
{
    Impl& impl = *m_impl;
    if (impl.exitCode)
        co_return *impl.exitCode;
    ::kill(-impl.pid, SIGTERM);

    asio::steady_timer timer(impl.executor, grace);
    auto [order, exitError, timerError] = co_await asio::experimental::make_parallel_group(
        asio::co_spawn(impl.executor, impl.exited(), asio::deferred),
        timer.async_wait(asio::deferred))
        .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    (void)exitError;
    (void)timerError;
    if (order[0] == 1) {
        ::kill(-impl.pid, SIGKILL);
        co_await impl.exited();
    }
    // The child is a zombie, so its group id cannot have been reused: clear out what it left behind.
    ::kill(-impl.pid, SIGKILL);
    co_return co_await impl.reap();
}

} // namespace vantor::desktop
