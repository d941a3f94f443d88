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

/**
 * How a pre-commit hook of the tests writes errors without end: after its
 * first line, one line over and over, to no end or past the bound of error
 * output (4 MiB) before it waits. git sends a hook's output to its error output.
 */
struct HookFlood {
    const char* what;
    const char* writer;
};
inline constexpr HookFlood hookFloods[] = {
    { "without end", "exec yes 'lint: still failing'" },
    { "past the bound, then waiting", "yes 'lint: still failing' | head -c 4200000\nexec sleep 600" },
};
/** The words a failure quotes of every hookFloods hook, after saying it was stopped. */
inline constexpr std::string_view hookFloodQuoted = ", beginning \"pre-commit: checking the staged files\" and ending \"lint: still failing\"";

/** Writes `folder`/pre-commit, a hook that writes its process id into `pidFile` and then floods as `flood` says. */
inline std::filesystem::path writeFloodingPreCommitHook(const std::filesystem::path& folder, const HookFlood& flood,
                                                        const std::filesystem::path& pidFile)
{
    return writeScript(folder, "pre-commit",
                       "echo $$ > '" + pidFile.string() + "'\n"
                       "echo 'pre-commit: checking the staged files'\n" + flood.writer + "\n");
}

} // namespace vantor::testing
