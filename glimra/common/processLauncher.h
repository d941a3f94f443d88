#pragma once

// The one place a child process is started. Always posix_spawn, never fork:
// every caller is threaded. Each child gets standard input from /dev/null
// unless given another, default dispositions for every signal, an empty
// signal mask, and none of our descriptors beyond the three standard ones.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace glimra {

struct LaunchOptions {
    enum class Mode {
        Owned,    // the caller reaps the child (waitpid)
        Detached, // fire and forget: the ChildReaper reaps it and calls onExit
    };

    Mode mode = Mode::Owned;
    bool searchPath = false;  // find argv[0] on PATH unless it holds a slash
    bool newSession = false;  // setsid: no controlling terminal, a process group of its own
    int standardInput = -1;   // a descriptor for the child's stdin; -1: /dev/null
    int standardOutput = -1;  // a descriptor for the child's stdout; -1: /dev/null
    int standardError = -1;   // the same for stderr
    const std::vector<std::string>* environment = nullptr; // exactly these "NAME=value" entries; null: ours
    std::vector<std::string> unsetEnvironment;            // names left out of ours (without `environment`)
    std::filesystem::path workingDirectory;               // empty: ours
    std::function<void(int waitStatus)> onExit;           // Detached only; runs on the ChildReaper's thread
};

/**
 * Starts argv[0] with `argv`. Returns the child's pid, or the error of a
 * program that cannot be started (missing, not executable, an empty argv).
 * The environment it gets never holds a variable set with
 * setEnvironmentForThisProcess, whether inherited or given.
 */
std::expected<pid_t, std::error_code> launchProcess(const std::vector<std::string>& argv,
                                                    const LaunchOptions& options = {});

/**
 * Sets the environment variable `name` to `value` for this process alone:
 * a library of ours reads it, and no child started by launchProcess gets it.
 * A variable already set, by whoever started us, is left as it was and goes
 * on to the children as before; returns whether it was set here. Calls
 * setenv, so it must run before any thread starts (first thing in main; a
 * .preinit_array function is too early: the C library sets the environment
 * up after it), and names it for the process's life: `name` must outlive it
 * (a literal). At most a few names.
 */
bool setEnvironmentForThisProcess(const char* name, const char* value);

} // namespace glimra
