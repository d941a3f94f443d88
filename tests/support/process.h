#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::testing {

struct ProcessResult {
    int exitCode = -1; // 128 + signal when the child was killed by a signal
    std::string out;
    std::string err;
};

/**
 * Runs a program to completion and collects its output. For tests and
 * benchmarks only: it blocks, and it has no time limit.
 *
 * argv[0] is searched on PATH. `extraEnv` entries ("NAME=value") replace or
 * extend the current environment; an entry "NAME" without '=' removes NAME.
 * `input` is written to the child's standard input, which is otherwise /dev/null.
 */
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::filesystem::path& workingDirectory = {},
                         const std::vector<std::string>& extraEnv = {},
                         std::string_view input = {});

/** The environment of this process with `extraEnv` applied as runProcess does. */
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extraEnv);

} // namespace vantor::testing
