#pragma once

// Short programs whose standard output the caller wants (a desktop setting, a
// file chooser's answer), run through the one child-process layer: started by
// launchProcess in a session of their own, read and reaped by the ChildReaper.
// No caller's thread ever reaps, so none can sit in waitpid on a program that
// does not end.

#include "glimra/common/childReaper.h"

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace glimra {

/** The wait status (-1 when it could not be reaped) and all of stdout. */
using CapturedOutput = ChildReaper::Outcome;

/**
 * Starts argv (searched on PATH) in a session of its own with stdout captured
 * and stderr on /dev/null, and returns its pid at once. The ChildReaper reads
 * the output, reaps the program and passes both to `onFinished` on the
 * reaper's thread (keep it short): when the output ends, or a short grace
 * after the program has exited while something it started holds the output
 * open. ChildReaper::signalGroup ends it early, or ends what it left behind.
 * At `deadline` whatever is left of its group is killed. A program that
 * cannot be started is an error value.
 */
std::expected<pid_t, std::error_code> startCapturingOutput(const std::vector<std::string>& argv,
    ChildReaper::OnExit onFinished, std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

/**
 * Runs argv as startCapturingOutput does and blocks until the reaper reports,
 * for at most `timeLimit` when one is given. A program still running then, or
 * gone but with its output held open, is killed with its process group and
 * left to the reaper, and the call returns std::errc::timed_out. What the
 * program left behind after an answer is killed at the time limit, or, without
 * one, as soon as the answer is in.
 */
std::expected<CapturedOutput, std::error_code> runCapturingOutput(
    const std::vector<std::string>& argv, std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

} // namespace glimra
