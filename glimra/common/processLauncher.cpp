/*
 * Starts child processes by describing the child up front: file actions and attributes go into a
 * SpawnSetup, the program's arguments and environment into null-terminated pointer arrays.
 * launchProcess fills all of these, spawns, and then either leaves the pid to the caller or hands
 * the child to ChildReaper. The arrays borrow their strings from argv, the options and environ, so
 * those must stay unchanged until the spawn call returns. setEnvironmentForThisProcess records
 * names in a small table, which both environment builders consult to leave those variables out.
 */
#include "glimra/common/processLauncher.h"

#include "glimra/common/childReaper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace glimra {

namespace {

// The variables setEnvironmentForThisProcess set: written before any thread
// starts, read by every launch after, so no lock.
constinit std::array<const char*, 4> ownVariables {};
constinit std::size_t ownVariableCount = 0;

bool isOwnVariable(std::string_view name)
{
    for (std::size_t i = 0; i < ownVariableCount; ++i) {
        if (name == ownVariables[i])
            return true;
    }
    return false;
}

// "PATH=/bin" gives "PATH"; an entry without '=' gives the whole entry, as find then returns npos.
std::string_view nameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The pieces posix_spawn needs, released on every path.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // A copy would destroy the same actions and attributes twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

void connectOutput(posix_spawn_file_actions_t* actions, int descriptor, int target)
{
    if (descriptor >= 0)
        posix_spawn_file_actions_adddup2(actions, descriptor, target);
    else
        posix_spawn_file_actions_addopen(actions, target, "/dev/null", O_WRONLY, 0);
}

// The const_cast only meets posix_spawn's parameter type. The result is valid while `strings`
// lives unchanged, and the extra slot holds the terminating null.
std::vector<char*> pointersTo(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const auto& string : strings)
        pointers.push_back(const_cast<char*>(string.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

/** `entries` but this process's own variables: a given environment is often ours, copied. */
std::vector<char*> childEnvironment(const std::vector<std::string>& entries)
{
    std::vector<char*> environment;
    environment.reserve(entries.size() + 1);
    for (const auto& entry : entries) {
        // Matched by name alone, so an entry is dropped even when its value differs from the one
        // set here.
        if (!isOwnVariable(nameOf(entry)))
            environment.push_back(const_cast<char*>(entry.c_str()));
    }
    environment.push_back(nullptr);
    return environment;
}

// Walks environ itself and returns pointers into it, so nothing may change the environment until
// the spawn is done. `names` holds bare names: "LANG" matches the entry "LANG=C", while "LANG=C"
// matches nothing.
std::vector<char*> environmentWithout(const std::vector<std::string>& names)
{
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view name = nameOf(*entry);
        bool dropped = isOwnVariable(name);
        for (const auto& unset : names)
            dropped = dropped || name == unset;
        if (!dropped)
            environment.push_back(*entry);
    }
    environment.push_back(nullptr);
    return environment;
}

} // namespace

std::expected<pid_t, std::error_code> launchProcess(const std::vector<std::string>& argv, const LaunchOptions& options)
{
    if (argv.empty() || argv[0].empty())
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));

    // File actions run in the child in the order they are added. The standard descriptors must be
    // in place before closefrom shuts everything from 3 up, the duplicated originals included.
    SpawnSetup setup;
    if (options.standardInput >= 0)
        posix_spawn_file_actions_adddup2(&setup.actions, options.standardInput, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    connectOutput(&setup.actions, options.standardOutput, STDOUT_FILENO);
    connectOutput(&setup.actions, options.standardError, STDERR_FILENO);
    // Descriptors opened elsewhere without O_CLOEXEC must not leak into the child either.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory.c_str());

    // The signal mask and ignored signals survive an exec, so without this the child would start
    // with whatever the launching thread happens to block.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    // The disposition of these two can never be changed, so no reset is requested for them.
    sigdelset(&allSignals, SIGKILL);
    sigdelset(&allSignals, SIGSTOP);
    posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
    posix_spawnattr_setsigdefault(&setup.attributes, &allSignals); // undoes an inherited SIG_IGN of SIGPIPE
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession)
        flags |= POSIX_SPAWN_SETSID;
    // Without its flag, an attribute set above is ignored.
    posix_spawnattr_setflags(&setup.attributes, flags);

    std::vector<char*> arguments = pointersTo(argv);
    std::vector<char*> environment =
        options.environment ? childEnvironment(*options.environment) : environmentWithout(options.unsetEnvironment);
    auto spawn = options.searchPath ? ::posix_spawnp : ::posix_spawn;
    pid_t pid = -1;
    int error = spawn(&pid, arguments[0], &setup.actions, &setup.attributes, arguments.data(), environment.data());
    // posix_spawn returns the error number itself instead of setting errno, so errno is not
    // consulted.
    if (error != 0)
        return std::unexpected(std::error_code(error, std::generic_category()));

    if (options.mode == LaunchOptions::Mode::Detached) {
        // The program may run for hours (a terminal, an editor): reap it off every caller's thread.
        ChildReaper::OnExit onExit;
        // Wrapped only when set: a lambda around an empty function would look callable and throw
        // when called. It captures a copy because `options` may be gone by the time the child
        // exits.
        if (options.onExit)
            onExit = [report = options.onExit](ChildReaper::Outcome outcome) { report(outcome.waitStatus); };
        ChildReaper::adopt(pid, -1, std::move(onExit));
    }
    // For a detached child the pid is informational: the reaper may already have collected it, so
    // the caller must not wait on it.
    return pid;
}

bool setEnvironmentForThisProcess(const char* name, const char* value)
{
    // A full table is refused before setenv runs; otherwise the variable would be set but unknown
    // to the filters, and children would inherit it. A second call with the same name also returns
    // false, since getenv then finds it.
    if (std::getenv(name) || ownVariableCount == ownVariables.size())
        return false;
    if (::setenv(name, value, 0) != 0)
        return false;
    ownVariables[ownVariableCount++] = name;
    return true;
}

} // namespace glimra
