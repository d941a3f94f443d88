/*
 * Starts a git child with its output and errors on two pipes, and waits for its exit without
 * blocking the executor. The constructor prepares arguments, environment and spawn settings,
 * spawns, and keeps the read ends as asynchronous descriptors. `m_reaped` ties the rest together:
 * once the child has been waited for, its pid may belong to another process, so neither a signal
 * nor a second wait may use it. Destroying the object before that kills the child's process group
 * and collects the child.
 */
#include "desktop/gitRepoLoaderProcess.h"

#include <boost/asio/error.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantor::desktop {

namespace asio = boost::asio;

namespace {

// Takes the error as an argument because the posix_spawn family returns its error instead of
// setting errno.
[[noreturn]] void throwErrno(int error, const char* what)
{
    throw boost::system::system_error(error, boost::system::system_category(), what);
}

// Owns both ends and closes those it still holds, so a throw during start-up leaks neither. An end
// set to -1 has been closed or handed on.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        // Close-on-exec keeps both ends out of other children started meanwhile; a stray copy of
        // the write end would hold back end of file.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throwErrno(errno, "pipe2");
        read = fds[0];
        write = fds[1];
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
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

// Holds what the child does between spawn and exec. It cannot be copied, as the two C objects are
// destroyed exactly once, here.
class SpawnSettings {
public:
    SpawnSettings(int outWrite, int errWrite)
    {
        ::posix_spawn_file_actions_init(&m_actions);
        ::posix_spawnattr_init(&m_attributes);
        // Git finds end of file on its standard input and cannot consume or wait for the program's
        // own.
        check(::posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0));
        // The actions run in the order they are added: both pipe ends have to be duplicated before
        // everything from 3 up is closed, the ends themselves included.
        check(::posix_spawn_file_actions_adddup2(&m_actions, outWrite, 1));
        check(::posix_spawn_file_actions_adddup2(&m_actions, errWrite, 2));
        // Descriptors that other code opened without O_CLOEXEC must not reach git either.
        check(::posix_spawn_file_actions_addclosefrom_np(&m_actions, 3));
        // A child inherits the blocked signals of the spawning thread, and an ignored SIGPIPE
        // stays ignored across exec. Both are reset so that git reacts to signals in the usual
        // way.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        check(::posix_spawnattr_setsigmask(&m_attributes, &none));
        check(::posix_spawnattr_setsigdefault(&m_attributes, &defaults));
        // The mask and defaults set above take effect only with their flags. The new session makes
        // the child a group leader, so its pid is also the group id that terminate signals.
        check(::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    }
    ~SpawnSettings()
    {
        ::posix_spawn_file_actions_destroy(&m_actions);
        ::posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    static void check(int error)
    {
        if (error != 0)
            throwErrno(error, "posix_spawn set-up");
    }

    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// The pointers lead into `texts`, which must stay alive and unchanged until the spawn is done. The
// closing null ends the array, as exec expects.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Follows the shell's convention: a child killed by SIGKILL (9) gives 137.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// An entry without "=" is its own name, since substr takes npos as up to the end.
std::string_view nameOf(std::string_view entry)
{
    return entry.substr(0, entry.find('='));
}

} // namespace

// Inherited entries lose to the fixed ones, and those to `extra`. The dropped names are filtered
// from the inherited environment only, so a GIT_DIR given in `extra` does reach git.
std::vector<std::string> loaderGitEnvironment(const std::vector<std::string>& extra)
{
    static constexpr std::string_view dropped[] = {
        // Would point git at another repository than the one asked for.
        "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY", "GIT_COMMON_DIR", "GIT_NAMESPACE",
        // Clash with literal pathspecs ("incompatible pathspec settings").
        "GIT_GLOB_PATHSPECS", "GIT_NOGLOB_PATHSPECS", "GIT_ICASE_PATHSPECS",
    };
    // The C locale keeps git's messages untranslated, and without optional locks a reading command
    // such as status does not lock the index to refresh it.
    std::vector<std::string> fixed = {"LC_ALL=C", "GIT_OPTIONAL_LOCKS=0", "GIT_LITERAL_PATHSPECS=1"};
    fixed.insert(fixed.end(), extra.begin(), extra.end());

    auto isReplaced = [&](std::string_view name) {
        for (std::string_view drop : dropped)
            if (name == drop)
                return true;
        for (const std::string& entry : fixed)
            if (nameOf(entry) == name)
                return true;
        return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry)
        if (!isReplaced(nameOf(*entry)))
            environment.emplace_back(*entry);
    for (const std::string& entry : fixed) {
        // Leaves one entry per name, the last one: "LC_ALL=C" followed by "LC_ALL=C.UTF-8" from
        // `extra` ends as the latter.
        std::erase_if(environment, [&](const std::string& kept) { return nameOf(kept) == nameOf(entry); });
        environment.push_back(entry);
    }
    return environment;
}

GitRepoLoaderProcess::GitRepoLoaderProcess(const asio::any_io_executor& executor, const std::filesystem::path& git,
                                           const std::filesystem::path& repo, const std::vector<std::string>& args,
                                           const std::vector<std::string>& extraEnvironment)
    : m_out(executor)
    , m_err(executor)
{
    std::vector<std::string> argv;
    argv.reserve(args.size() + 3);
    argv.push_back(git.string());
    argv.push_back("-C");
    argv.push_back(repo.string());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment = loaderGitEnvironment(extraEnvironment);
    std::vector<char*> argvPointers = pointersTo(argv);
    std::vector<char*> environmentPointers = pointersTo(environment);

    Pipe out;
    Pipe err;
    SpawnSettings settings(out.write, err.write);
    pid_t pid = -1;
    // Takes the path as it is, without a search of PATH, so `git` has to lead to the executable
    // itself.
    int error = ::posix_spawn(&pid, argv.front().c_str(), settings.actions(), settings.attributes(),
                              argvPointers.data(), environmentPointers.data());
    if (error != 0)
        throwErrno(error, "posix_spawn");
    m_pid = pid;
    // The parent has to give up its write ends: while one is open, reading the output never
    // reaches end of file, even after git has exited.
    out.closeWrite();
    err.closeWrite();
    // Stays -1 where the kernel refuses a process descriptor; waitForExit then polls instead.
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    // Released from the pipe first, so that only the stream descriptor closes it.
    m_out.assign(out.releaseRead());
    m_err.assign(err.releaseRead());
}

// The kill comes first, as the wait blocks until the child is gone. Without the wait the child
// would stay a zombie.
GitRepoLoaderProcess::~GitRepoLoaderProcess()
{
    if (!m_reaped) {
        terminate();
        reapNow();
    }
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

void GitRepoLoaderProcess::terminate() noexcept
{
    if (m_pid > 0 && !m_reaped)
        ::kill(-m_pid, SIGKILL); // git leads its own process group, so its helpers go too
}

// Starts the wait again when a signal interrupts it; any other outcome ends the loop.
void GitRepoLoaderProcess::reapNow() noexcept
{
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
}

// Suspends until the child has exited, then collects its status and returns the exit code. Reading
// the output is left to others: a child that fills a pipe nobody reads does not exit.
asio::awaitable<int> GitRepoLoaderProcess::waitForExit()
{
    auto executor = co_await asio::this_coro::executor;
    int status = 0;
    if (m_pidfd >= 0) {
        // A process descriptor becomes readable when the child exits.
        int watched = ::dup(m_pidfd);
        if (watched < 0)
            throwErrno(errno, "dup");
        // The stream descriptor closes what it is given, so it gets a duplicate and `m_pidfd`
        // stays open for the destructor.
        asio::posix::stream_descriptor exitWatch(executor, watched);
        co_await exitWatch.async_wait(asio::posix::stream_descriptor::wait_read, asio::use_awaitable);
    } else {
        // Without a process descriptor the child is checked every 5 ms, and the timer frees the
        // executor in between.
        asio::steady_timer poll(executor);
        for (;;) {
            pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_reaped = true;
                co_return exitCodeOf(status);
            }
            // An interrupted check is simply repeated after the next pause.
            if (done < 0 && errno != EINTR)
                throwErrno(errno, "waitpid");
            poll.expires_after(std::chrono::milliseconds(5));
            co_await poll.async_wait(asio::use_awaitable);
        }
    }
    pid_t done;
    // Reached only once the descriptor has reported the exit, so this wait collects the status
    // without a delay.
    while ((done = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (done < 0)
        throwErrno(errno, "waitpid");
    m_reaped = true;
    co_return exitCodeOf(status);
}

} // namespace vantor::desktop
