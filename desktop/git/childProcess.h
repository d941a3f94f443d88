#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/readable_pipe.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantor::desktop {

/**
 * One child process, started with posix_spawn (never fork: we are threaded).
 *
 * The child gets: standard input from /dev/null or a descriptor given, standard output and error
 * through pipes that this object reads on the given executor, no other open
 * descriptor of ours, default signal dispositions, and a session of its own,
 * so nothing it starts (ssh, a credential helper, gpg) can reach the user's
 * terminal and its whole process group can be ended at once.
 *
 * Life cycle: start(), read the pipes, then wait() or terminate(). A child
 * is ended with its whole process group: SIGTERM first, so that git can
 * remove its lock files, and SIGKILL to whatever is left of the group once
 * the grace has passed, whether or not the child itself has exited by then
 * (a filter or a hook it started may ignore SIGTERM, or take long to end).
 * Until that kill the child is not reaped, so its group id cannot pass to
 * another process; a child that exited before it is handed to the
 * ChildReaper, which kills the group at its time and then reaps it. The
 * destructor of a child that was never reaped ends it so, without waiting:
 * a coroutine that owns a ChildProcess never leaves a process behind, even
 * when its frame is destroyed unfinished (a window closed, the client
 * quitting), and never freezes its worker. The program waits for those kills
 * as it exits (ChildReaper::awaitGroupKills). No call blocks in waitpid on a
 * running child.
 */
class ChildProcess {
public:
    /**
     * Starts `executable` (a path, not searched on PATH) with `arguments`
     * after it. With a null `environment` the child inherits ours; otherwise
     * it gets exactly those "NAME=value" entries. `standardInput`, when not
     * -1, is what the child reads as its standard input (a copy: the caller
     * keeps its own and closes it). The child starts in our
     * current directory. Throws boost::system::system_error when a pipe
     * cannot be made or the program cannot be started (a missing file, no
     * permission).
     */
    static ChildProcess start(const boost::asio::any_io_executor& executor,
                              const std::filesystem::path& executable,
                              const std::vector<std::string>& arguments,
                              const std::vector<std::string>* environment,
                              int standardInput = -1);

    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess();

    pid_t id() const;

    /** Our ends of the child's output pipes; they stay at one address for the object's life. */
    boost::asio::readable_pipe& standardOutput();
    boost::asio::readable_pipe& standardError();

    /**
     * Waits for the child to exit, without blocking the thread, and reaps
     * it (or, when its group is still to be killed, hands it to the
     * ChildReaper, which does). Returns the exit status, or 128 + the signal
     * number for a child killed by a signal. A cancelled await throws the
     * operation-aborted error and leaves the child running; after the child
     * was reaped, returns the same code at once.
     */
    boost::asio::awaitable<int> wait();

    /**
     * Returns once the child has exited, without reaping it: until wait() or
     * terminate(), the exited child keeps its process group id reserved, so
     * what it started can still be ended as a group. Returns at once after
     * the child was reaped. A cancelled await throws the operation-aborted error.
     */
    boost::asio::awaitable<void> exited();

    /**
     * The child's process group was asked to end (SIGTERM) by someone else:
     * whatever is left of it is killed at `due` (or at an earlier time noted
     * before), whether or not the child has exited by then.
     */
    void killGroupAt(std::chrono::steady_clock::time_point due);

    /**
     * Ends the child: SIGTERM to its process group (git removes its lock
     * files on it), and SIGKILL to whatever is left of the group after
     * `grace` (or an earlier time noted by killGroupAt). Returns the child's
     * exit code once it has exited, which is at the kill at the latest; the
     * kill of what it left behind may still be to come then. Await it with
     * cancellation disabled: it must run to the end.
     */
    boost::asio::awaitable<int> terminate(std::chrono::milliseconds grace);

private:
    struct Impl;
    explicit ChildProcess(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

} // namespace vantor::desktop
