#pragma once

// How long git itself takes to print a history the way the pager streams it:
// the figure the benchmarks set their indexing times beside.

#include "desktop/git/gitOutputParsers.h"
#include "tests/support/process.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantor::bench {

/** The arguments of the history stream's `git log`, every ref. */
inline std::vector<std::string> historyStreamLogArguments()
{
    auto args = vantor::desktop::historyLogArgs(std::nullopt, std::nullopt, std::nullopt);
    args.push_back("--all");
    return args;
}

/**
 * Seconds of `git log` with the stream's arguments and environment, its output
 * thrown away (`> /dev/null`), or with `piped`, read through a pipe in 64 KiB
 * reads as the stream reads it; the best of two runs.
 */
inline double timeGitLogSeconds(const std::filesystem::path& repo, bool piped)
{
    const char* script = piped ? "git \"$@\" | dd bs=65536 of=/dev/null status=none" : "exec git \"$@\" >/dev/null";
    std::vector<std::string> argv {"sh", "-c", script, "sh", "-C", repo.string()};
    auto args = historyStreamLogArguments();
    argv.insert(argv.end(), args.begin(), args.end());
    double best = 1e9;
    for (int run = 0; run < 2; ++run) {
        auto start = std::chrono::steady_clock::now();
        auto result = vantor::testing::runProcess(argv, {}, {"GIT_FLUSH=0"});
        if (result.exitCode != 0)
            throw std::runtime_error("git log failed: " + result.err);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace vantor::bench
