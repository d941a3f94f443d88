#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/readable_pipe.hpp>

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantor::desktop {

/**
 * One git child of the repository loader, with pipes for its standard output
 * and standard error on the given executor.
 *
 * git is started with posix_spawn (never fork: the program is threaded) from
 * its full path, with "-C <repo>" before the arguments, standard input from
 * /dev/null, no other inherited descriptor, and a session of its own, so
 * nothing it starts can wait on the user's terminal. Its environment is the
 * program's, made safe for read-only queries by loaderGitEnvironment.
 *
 * Destroying the object before the child was reaped kills the child's process
 * group and reaps it, so an abandoned or cancelled query leaves no git behind.
 */
class GitRepoLoaderProcess {
public:
    /** Throws boost::system::system_error when a pipe or the child cannot be made. */
    GitRepoLoaderProcess(const boost::asio::any_io_executor& executor, const std::filesystem::path& git,
                         const std::filesystem::path& repo, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnvironment = {});
    ~GitRepoLoaderProcess();

    GitRepoLoaderProcess(const GitRepoLoaderProcess&) = delete;
    GitRepoLoaderProcess& operator=(const GitRepoLoaderProcess&) = delete;

    boost::asio::readable_pipe& standardOutput() { return m_out; }
    boost::asio::readable_pipe& standardError() { return m_err; }

    /**
     * Waits without blocking the thread until git exits and reaps it. The exit
     * code, or 128 + the signal number when a signal ended it. Throws
     * boost::system::system_error when the wait fails or is cancelled.
     */
    boost::asio::awaitable<int> waitForExit();

    /** Kills the child's process group now; it is reaped later. Errors are ignored. */
    void terminate() noexcept;

private:
    void reapNow() noexcept;

    pid_t m_pid = -1;
    int m_pidfd = -1; // -1 where the kernel offers no process descriptors
    bool m_reaped = false;
    boost::asio::readable_pipe m_out;
    boost::asio::readable_pipe m_err;
};

/**
 * The environment of the loader's git children: the program's own, minus the
 * variables that would point git at another repository or change how it reads
 * paths, plus LC_ALL=C (the loader reads git's English words), GIT_OPTIONAL_LOCKS=0
 * (a background query must never take the index lock from the user's own
 * commands) and GIT_LITERAL_PATHSPECS=1 (a file named "*.c" or ":x" means only
 * itself). `extra` entries ("NAME=value") replace entries of the same name.
 */
std::vector<std::string> loaderGitEnvironment(const std::vector<std::string>& extra = {});

} // namespace vantor::desktop
