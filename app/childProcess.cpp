/*
 * Starts programs through posix_spawn, collects how they ended, and looks programs up on PATH.
 * Both ways of starting one add their own redirections to a SpawnSetup and then call its spawn,
 * which adds the last file action and sets the flags, so it comes once and after everything else.
 * One way returns at once and leaves the wait to a detached thread; the other holds its caller
 * until the output ends and the child is reaped.
 */
#include "app/childProcess.h"

#include "glimra/common/alternateSignalStack.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace vantor {

namespace {

// The pieces posix_spawn needs, released on every path.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        // A signal mask is kept across exec: without the empty one, a child would start with the
        // quit signals blocked, as they are in this client.
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        // An ignored signal stays ignored across exec; by default SIGPIPE ends a child that writes
        // to a closed pipe.
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    std::expected<pid_t, std::error_code> spawn(const std::vector<std::string>& argv,
                                                const std::vector<std::string>& unsetEnvironment = {})
    {
        if (argv.empty() || argv[0].empty())
            return std::unexpected(std::make_error_code(std::errc::invalid_argument));
        // File actions run in the order they were added. This one closes descriptors 3 and up, so
        // it must follow a caller's dup2 from a pipe end, which it would otherwise close first.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        posix_spawnattr_setflags(&attributes, static_cast<short>(flags));

        std::vector<char*> arguments;
        for (const auto& argument : argv)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        std::vector<char*> environment = environmentWithout(unsetEnvironment);

        pid_t pid = -1;
        // The error number is the return value; errno is not what tells of a failure here.
        int error = posix_spawnp(&pid, arguments[0], &actions, &attributes, arguments.data(), environment.data());
        if (error != 0)
            return std::unexpected(std::error_code(error, std::generic_category()));
        return pid;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int flags = 0;

private:
    static std::vector<char*> environmentWithout(const std::vector<std::string>& names)
    {
        std::vector<char*> environment;
        for (char** entry = environ; *entry; ++entry) {
            std::string_view text = *entry;
            // The whole name is compared: unsetting "GIT_DIR" drops "GIT_DIR=/x" but keeps
            // "GIT_DIRECTORY=/x".
            std::string_view name = text.substr(0, text.find('='));
            bool dropped = false;
            for (const auto& unset : names)
                dropped = dropped || name == unset;
            if (!dropped)
                environment.push_back(*entry);
        }
        environment.push_back(nullptr);
        return environment;
    }
};

int waitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

} // namespace

std::expected<pid_t, std::error_code> spawnDetached(const std::vector<std::string>& argv,
                                                    const ChildProcessOptions& options,
                                                    std::function<void(int waitStatus)> onExit)
{
    SpawnSetup setup;
    // In a session of its own the child has no controlling terminal, so a Ctrl+C typed in the
    // client's does not reach it.
    setup.flags |= POSIX_SPAWN_SETSID;
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory.c_str());

    auto pid = setup.spawn(argv, options.unsetEnvironment);
    if (!pid)
        return pid;
    // The program may run for hours (a terminal, an editor): reap it off every caller's thread.
    std::thread([pid = *pid, onExit = std::move(onExit)] {
        glimra::ensureAlternateSignalStack();
        int status = waitFor(pid);
        // Runs on the detached thread, not the caller's, and gets -1 when the wait failed.
        if (onExit)
            onExit(status);
    }).detach();
    return pid;
}

std::expected<CapturedOutput, std::error_code> runCapturingOutput(const std::vector<std::string>& argv)
{
    int pipe[2];
    // Close-on-exec keeps both ends out of programs other threads start meanwhile; the copy dup2
    // makes for the child's stdout does not carry the flag.
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return std::unexpected(std::error_code(errno, std::generic_category()));

    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto pid = setup.spawn(argv);
    // While this process held a write end, the read loop below would never see the end of the
    // output.
    close(pipe[1]);
    if (!pid) {
        close(pipe[0]);
        return std::unexpected(pid.error());
    }

    CapturedOutput result;
    char buffer[4096];
    // Read to the end before waiting: a child with more output than the pipe holds blocks until
    // someone reads, and waiting first would block both.
    for (;;) {
        ssize_t count = read(pipe[0], buffer, sizeof buffer);
        if (count > 0)
            result.out.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(pipe[0]);
    result.waitStatus = waitFor(*pid);
    return result;
}

std::optional<std::string> findProgram(std::string_view program)
{
    auto runnable = [](const std::string& file) {
        std::error_code error;
        // Folders can pass the X_OK check too, hence the test for a regular file.
        return std::filesystem::is_regular_file(file, error) && access(file.c_str(), X_OK) == 0;
    };
    if (program.empty())
        return std::nullopt;
    if (program.find('/') != std::string_view::npos)
        return runnable(std::string(program)) ? std::optional<std::string>(program) : std::nullopt;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry means the current folder: "/usr/bin::/bin" tries "./git" between the two.
        std::string candidate = (folder.empty() ? "." : folder) + '/' + std::string(program);
        if (runnable(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::string describeWaitStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return "exit code " + std::to_string(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus))
        return "signal " + std::to_string(WTERMSIG(waitStatus));
    // Neither exited nor signalled, such as the -1 of a failed wait, which gives "status -1".
    return "status " + std::to_string(waitStatus);
}

} // namespace vantor
