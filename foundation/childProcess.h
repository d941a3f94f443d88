#pragma once

#include "glimra/common/capturedOutput.h"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Starting helper programs (opener, file manager, terminal, file chooser)
// through glimra::launchProcess: posix_spawn, stdin from /dev/null, default
// signal handling, none of our descriptors beyond the three standard ones.
// Every one of them is reaped by the glimra::ChildReaper, as the git layers'
// children are when their owner lets go: nothing here waits in waitpid.

namespace vantor {

struct ChildProcessOptions {
    std::vector<std::string> unsetEnvironment; // names left out of the child's environment
};

/**
 * Starts argv[0] (searched on PATH) in a session of its own, with stdout and
 * stderr on /dev/null, and returns at once: nothing waits for the program.
 * The ChildReaper reaps it and passes its wait status to `onExit` (may be
 * empty), on the reaper's thread. A program that cannot be started is an error value.
 */
std::expected<pid_t, std::error_code> spawnDetached(const std::vector<std::string>& argv,
                                                    const ChildProcessOptions& options = {},
                                                    std::function<void(int waitStatus)> onExit = {});

// Programs whose output the caller reads: glimra's, each in a session of its own.
using glimra::CapturedOutput;
using glimra::runCapturingOutput;
using glimra::startCapturingOutput;

/**
 * Kills a program started in a session of its own (spawnDetached,
 * startCapturingOutput) and whatever it started, unless it has been reaped
 * already: a number that may belong to another process by now is never signalled.
 */
void killProcessGroup(pid_t pid);

/** The full path of a program: `program` itself when it has a slash, else the first executable file on PATH. */
std::optional<std::string> findProgram(std::string_view program);

/** "exit code 3", "signal 9": a wait status for a log line. */
std::string describeWaitStatus(int waitStatus);

} // namespace vantor
