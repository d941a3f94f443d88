/*
 * Runs a child program with posix_spawn, its output led into pipes that are read asynchronously,
 * and watches for its exit through a pidfd. The constructor either leaves a running, watched child
 * or throws with none left behind. m_exitCode stays empty until reap has collected the child;
 * waitForExit, signalGroup and the destructor all go by it, so the child is not waited for or
 * signalled after that.
 */
#include "desktop/probeProcess.h"

#include <boost/asio/use_awaitable.hpp>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace vantor::desktop {

namespace {

[[noreturn]] void throwSystemError(int code, const std::string& what)
{
    throw std::system_error(code, std::generic_category(), what);
}

/** Both ends close on exec; the child gets its end through dup2, which clears the flag. */
struct Pipe {
    int read = -1;
    int write = -1;

    Pipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throwSystemError(errno, "cannot create a pipe");
        read = ends[0];
        write = ends[1];
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // Hands the descriptor to the caller and leaves -1 here, so the destructor does not close it a
    // second time.
    int releaseRead() { return std::exchange(read, -1); }
    void closeRead()
    {
        if (read >= 0)
            ::close(std::exchange(read, -1));
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(std::exchange(write, -1));
    }
};

// Ties init to destroy, so the actions are released also when the constructor using them throws.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&m_actions); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

class SpawnAttributes {
public:
    SpawnAttributes() { ::posix_spawnattr_init(&m_attributes); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

// A child ended by a signal gets 128 plus its number, as shells report it: SIGKILL (9) gives 137.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

ProbeProcess::ProbeProcess(const boost::asio::any_io_executor& executor, const std::filesystem::path& exe,
                           const std::vector<std::string>& args, StandardError standardError)
    : m_output(executor)
    , m_error(executor)
    , m_exitWatch(executor)
{
    Pipe output;
    std::optional<Pipe> error;
    if (standardError == StandardError::piped)
        error.emplace();

    // The child carries these out in the order they are added. Closing everything from 3 up has to
    // come last, since the pipe ends must still be open when dup2 copies them.
    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), output.write, STDOUT_FILENO);
    // Without this pipe the child keeps the standard error it inherits, because the closing below
    // starts just above it.
    if (error)
        ::posix_spawn_file_actions_adddup2(actions.get(), error->write, STDERR_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);

    SpawnAttributes attributes;
    // A new session: no controlling terminal for ssh, gpg or a credential
    // helper to prompt on, and a process group of its own to stop. Signals
    // we ignore or block must not carry over into the child.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(attributes.get(), &none);
    ::posix_spawnattr_setsigdefault(attributes.get(), &all);
    ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(args.size() + 1);
    argumentTexts.push_back(exe.string());
    argumentTexts.insert(argumentTexts.end(), args.begin(), args.end());
    // argv points into argumentTexts, which must not change until posix_spawn has returned. For
    // "/bin/x" with one argument "a" it holds "/bin/x", "a" and the closing null.
    std::vector<char*> argv;
    for (auto& text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // posix_spawn returns its error code rather than setting errno.
    if (const int failure = ::posix_spawn(&m_pid, exe.c_str(), actions.get(), attributes.get(), argv.data(), environ); failure != 0) {
        m_pid = -1;
        throwSystemError(failure, "cannot start " + exe.string());
    }

    // Our copies of the write ends have to go, or the read ends would never reach end of file even
    // after the child has closed its own.
    output.closeWrite();
    if (error)
        error->closeWrite();
    m_output.assign(output.releaseRead());
    if (error)
        m_error.assign(error->releaseRead());

    // A child that has already exited keeps its pid until it is reaped, so it can still be opened
    // here, and the pidfd is then readable at once.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    if (pidfd < 0) {
        // The destructor does not run when the constructor throws, so the child is killed and
        // reaped here. errno is saved first because both steps can overwrite it.
        const int code = errno;
        signalGroup(SIGKILL);
        reap();
        throwSystemError(code, "cannot watch " + exe.string());
    }
    m_exitWatch.assign(pidfd);
}

ProbeProcess::~ProbeProcess()
{
    // SIGKILL goes first so that the blocking reap has an exit to collect.
    if (m_pid > 0 && !m_exitCode) {
        signalGroup(SIGKILL);
        reap();
    }
}

// Once the child is reaped, further calls return the stored code at once. A wait cancelled before
// the exit throws ahead of reap and leaves m_exitCode empty, so a later call can wait again.
boost::asio::awaitable<int> ProbeProcess::waitForExit()
{
    if (!m_exitCode) {
        co_await m_exitWatch.async_wait(boost::asio::posix::descriptor_base::wait_read, boost::asio::use_awaitable);
        reap(); // readable: the child has exited, so this does not block
    }
    co_return *m_exitCode;
}

// After reaping, the pid may be given to another process, so nothing is sent once m_exitCode is
// set. The check on m_pid matters too: kill with 0 would reach our own process group.
void ProbeProcess::signalGroup(int signal)
{
    // The child leads its own session, so its process group id is its pid.
    if (m_pid > 0 && !m_exitCode)
        ::kill(-m_pid, signal);
}

// Blocks until the child has exited, so callers first see the pidfd readable or send SIGKILL. It
// sets m_exitCode also when waitpid fails, which lets waitForExit read it without a check.
void ProbeProcess::reap()
{
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(m_pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == m_pid)
        m_exitCode = exitCodeOf(status);
    else if (reaped < 0)
        m_exitCode = -1; // someone else reaped it; it is gone all the same
}

} // namespace vantor::desktop
