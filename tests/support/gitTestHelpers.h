#pragma once

// Helpers shared by the git process tests: fake git scripts (writeScript) and
// watching processes end (processEnds) come from process.h; the git runs a
// GIT_TRACE log names are counted here, and a commit made to hang.

#include "tests/support/gitSandbox.h"
#include "tests/support/process.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::testing {

/** Splits a file of NUL-terminated entries (/proc/<pid>/environ, printf '%s\0'). */
inline std::vector<std::string> readNulSeparated(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> entries;
    std::string entry;
    while (std::getline(file, entry, '\0'))
        entries.push_back(entry);
    return entries;
}

/**
 * The lines of the GIT_TRACE log `trace` that start git with `command` ("ls-files --others"), as git
 * wrote them (each argument that needs it in single quotes); none without a log.
 */
inline std::vector<std::string> gitRunsTraced(const std::filesystem::path& trace, std::string_view command)
{
    const std::string run = "git " + std::string(command);
    std::ifstream file(trace);
    std::vector<std::string> runs;
    for (std::string line; std::getline(file, line);)
        if (line.find(run) != std::string::npos)
            runs.push_back(line);
    return runs;
}

/** The number of gitRunsTraced. */
inline std::size_t gitRunsInTrace(const std::filesystem::path& trace, std::string_view command)
{
    return gitRunsTraced(trace, command).size();
}

/** A pre-commit hook, for every repository of the sandbox's HOME, that touches the file it returns and then never ends. */
inline std::filesystem::path installHangingPreCommitHook(GitSandbox& sandbox)
{
    const std::filesystem::path started = sandbox.path("hook-started");
    writeScript(sandbox.path("hooks"), "pre-commit", "touch '" + started.string() + "'\nexec sleep 600\n");
    sandbox.git(sandbox.root(), { "config", "--global", "core.hooksPath", sandbox.path("hooks").string() });
    return started;
}

} // namespace vantor::testing
