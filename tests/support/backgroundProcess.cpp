/*
 * Runs a child process with its output going to files, and keeps track of whether it has been
 * reaped. The exit code is stored by whichever of wait() and isRunning() collects the child first,
 * and later calls answer from it. Once it is set, the pid may belong to another process, so no
 * method signals or waits on it again.
 */
#include "tests/support/backgroundProcess.h"

#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantor::testing {

namespace {

// An exit with 3 gives 3; death by SIGKILL (9) gives 137, as shells report it.
int exitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
    const std::filesystem::path& outputStem)
    : m_out(outputStem.string() + ".out")
    , m_err(outputStem.string() + ".err")
{
    // `env` holds pointers into these strings, so they must live until the spawn call returns.
    std::vector<std::string> environment = mergedEnvironment(extraEnv);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (auto& e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int failed = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + argv[0]);
}

BackgroundProcess::~BackgroundProcess()
{
    if (m_pid > 0 && !m_exitCode) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

int BackgroundProcess::wait(std::chrono::seconds limit)
{
    if (m_exitCode)
        return *m_exitCode;
    // A pidfd becomes readable when the child exits: a condition wait with a time limit.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    pollfd exited { pidfd, POLLIN, 0 };
    // A timeout (poll returns 0), a poll error or a missing pidfd leads to SIGKILL, which keeps
    // the blocking waitpid below from outlasting the limit by much.
    if (pidfd < 0 || poll(&exited, 1, static_cast<int>(limit.count() * 1000)) <= 0)
        kill(m_pid, SIGKILL);
    if (pidfd >= 0)
        close(pidfd);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_exitCode = exitCodeOf(status);
    return *m_exitCode;
}

bool BackgroundProcess::isRunning()
{
    if (m_exitCode)
        return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs. When it returns the pid the child is
    // reaped, so its status has to be stored now.
    if (waitpid(m_pid, &status, WNOHANG) != m_pid)
        return true;
    m_exitCode = exitCodeOf(status);
    return false;
}

int BackgroundProcess::terminate(std::chrono::seconds limit)
{
    if (!m_exitCode)
        kill(m_pid, SIGTERM);
    return wait(limit);
}

// Reads the file afresh on each call, so a running child yields what it has written so far; a file
// that cannot be opened yields an empty string.
std::string BackgroundProcess::read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace vantor::testing
