#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantor::testing {

/** The git runner of the application, around the real git on PATH. */
desktop::GitProcessRunner realGitRunner();

/** Executes `command` to its end on a private event loop; exceptions propagate. */
desktop::GitCommandResult runCommand(desktop::IGitRepoCommand& command, const std::filesystem::path& repository,
                                     desktop::GitProcessRunner runner = realGitRunner());

/**
 * A stand-in for git where real git cannot produce the case: each call
 * records its arguments, extra environment and standard input, hands the
 * scripted lines to the line handler and ends with the scripted exit code.
 * A command that reads git's standard error apart gets `lines` there, and
 * `outputLines` (first) on its line handler.
 */
struct ScriptedGit {
    struct Run {
        std::vector<std::string> lines;
        int exitCode = 0;
        std::function<void()> whileRunning; // looks at or changes the repository as git would
        std::vector<std::string> outputLines;
    };
    std::vector<Run> runs; // one per expected call, in order; further calls exit 0 silently
    std::vector<std::vector<std::string>> calls;
    std::vector<std::vector<std::string>> environments;
    std::vector<std::string> standardInputs;

    desktop::GitProcessRunner runner();
};

} // namespace vantor::testing
