#pragma once

#include "common/searchPath.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the environment probes start git, ssh-add and gpg. git gets the
// environment of every git child of ours (gitChildEnvironment), so a GIT_DIR or
// GIT_CONFIG of whoever started us never reaches it; ssh-add and gpg get the
// application's own environment. Like every child of ours each runs in a new
// session with stdin from /dev/null, so ssh-add or gpg's pinentry can never
// wait on a terminal.

namespace vantor::desktop {

/**
 * Bytes kept of the standard output; a program that prints more is stopped.
 * Of the error output only its ends are kept (ErrorOutput), however much a
 * program writes there: that alone stops none.
 */
inline constexpr std::size_t probeOutputCap = 16777216;

/** How long a probe's program may run: a git or gpg that never exits must not hold the scan. */
inline constexpr std::chrono::milliseconds probeTimeLimit { 5000 };

/**
 * Runs `exe` with `args` and yields everything it printed on standard output,
 * whatever its exit code (a non-zero code and the trimmed standard error are
 * logged). Yields the empty text, after logging why, when the program cannot
 * be started, prints more than probeOutputCap bytes on its output, or is
 * still running after `timeLimit`; the program and everything it started in
 * its process group are then ended.
 *
 * Throws only when the awaiting coroutine is cancelled (the child is then
 * stopped) or the wait for the child fails. Runs on the awaiting coroutine's
 * executor.
 */
boost::asio::awaitable<std::string> runCommand(std::filesystem::path exe, std::vector<std::string> args,
                                              std::chrono::milliseconds timeLimit = probeTimeLimit);

/** runCommand for git: it gets the environment of every git child, not ours unchanged. */
boost::asio::awaitable<std::string> runGitCommand(std::filesystem::path git, std::vector<std::string> args,
                                                 std::chrono::milliseconds timeLimit = probeTimeLimit);

/** How one run of runProgram went. */
struct CommandRun {
    enum Status { finished, notStarted, overCap, timedOut };
    Status status = notStarted;
    int exitCode = -1;   // when finished: the exit code, 128 + the signal for a killed program
    std::string output;  // standard output as read
    std::string error;   // the ends of standard error (ErrorOutput::text); why it could not start when notStarted
};

/**
 * runCommand with everything it learnt: the exit code and both streams. With
 * an `environment` the program gets exactly those "NAME=value" entries, else
 * ours. Never throws for the program's own failures (a missing program, too
 * much output, the time limit: see `status`); throws when the awaiting
 * coroutine is cancelled or the wait for the child fails.
 */
boost::asio::awaitable<CommandRun> runProgram(std::filesystem::path exe, std::vector<std::string> args,
                                              std::optional<std::vector<std::string>> environment,
                                              std::chrono::milliseconds timeLimit);

using vantor::findExecutableOnPath;

} // namespace vantor::desktop
