#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/readable_pipe.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantor::desktop {

/**
 * One child program of the probes or of repository creation, started with
 * posix_spawn (never fork in our threaded process): the application's own
 * environment and working folder, a new session (so it has no terminal to
 * wait on, and its process group is its own), stdin from /dev/null, stdout
 * piped, stderr piped or shared with ours. No other descriptor is inherited.
 *
 * Destroying a child that still runs kills its process group and reaps it,
 * so a cancelled or abandoned run never leaves a process behind.
 */
class ProbeProcess {
public:
    enum class StandardError { piped, inherited };

    /** Starts `exe` (no PATH search). Throws std::system_error when it cannot. */
    ProbeProcess(const boost::asio::any_io_executor& executor, const std::filesystem::path& exe,
                 const std::vector<std::string>& args, StandardError standardError);
    ~ProbeProcess();

    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    pid_t pid() const { return m_pid; }

    boost::asio::readable_pipe& standardOutput() { return m_output; }
    /** Not open with StandardError::inherited. */
    boost::asio::readable_pipe& standardError() { return m_error; }

    /**
     * Waits for the exit without blocking the thread and reaps the child.
     * Yields the exit code, or 128 + the signal for a child killed by one.
     * A cancelled wait throws; the child is then killed by the destructor.
     */
    boost::asio::awaitable<int> waitForExit();

    /** Sends `signal` to the child's process group; nothing once it has been reaped. */
    void signalGroup(int signal);

private:
    /** Waits for the child (blocking) and keeps its exit code. */
    void reap();

    pid_t m_pid = -1;
    boost::asio::readable_pipe m_output;
    boost::asio::readable_pipe m_error;
    boost::asio::posix::stream_descriptor m_exitWatch; // a pidfd: readable once the child has exited
    std::optional<int> m_exitCode;
};

} // namespace vantor::desktop
