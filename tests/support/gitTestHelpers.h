#pragma once

// Helpers shared by the git process tests: fake git scripts (writeScript) and
// watching processes end (processEnds) come from process.h; the git runs a
// GIT_TRACE log names are counted here, and a commit made to hang.

#include "tests/support/gitSandbox.h"
#include "tests/support/process.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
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

/** A line of the warnings a linter writes, 100 bytes with its line feed; no single quote: scripts quote it in them. */
inline constexpr std::string_view lintWarning =
    "src/parser/lexing.c:1207:17: warning: variable \"token\" set but not used [-Wunused-but-set-variable]";

/** A MiB, to say how much a hook of the tests writes. */
inline constexpr std::uint64_t mebibyte = 1024 * 1024;

/**
 * The shell lines by which a hook writes lines of lintWarning, about `bytes`
 * of them, on its error output (git passes what a hook writes on to its own),
 * as a hook running a test suite or a linter does.
 */
inline std::string writingWarnings(std::uint64_t bytes)
{
    return "yes '" + std::string(lintWarning) + "' | head -n " + std::to_string(bytes / (lintWarning.size() + 1)) + " >&2\n";
}

/**
 * A pre-commit hook that writes `first` and about `bytes` of warnings, then
 * `last` and exits with `exitCode`, all on its error output.
 */
inline std::filesystem::path writeWarningPreCommitHook(const std::filesystem::path& folder, std::string_view first,
                                                       std::uint64_t bytes, std::string_view last, int exitCode)
{
    return writeScript(folder, "pre-commit",
                       "echo '" + std::string(first) + "' >&2\n" + writingWarnings(bytes) + "echo '" + std::string(last)
                           + "' >&2\nexit " + std::to_string(exitCode) + "\n");
}

/**
 * A pre-commit hook that writes warnings on its error output without end:
 * its process id into `pidFile` first, and `passed` made once it has written
 * `bytes` of them, so a test can wait for that much to have been read.
 */
inline std::filesystem::path writeEndlessPreCommitHook(const std::filesystem::path& folder, std::uint64_t bytes,
                                                       const std::filesystem::path& pidFile,
                                                       const std::filesystem::path& passed)
{
    return writeScript(folder, "pre-commit",
                       "echo $$ > '" + pidFile.string() + "'\n" + writingWarnings(bytes) + "touch '" + passed.string()
                           + "'\nexec yes '" + std::string(lintWarning) + "' >&2\n");
}

/**
 * Writes `bytes` of binary junk into `file`, as a hook that dumps an object
 * file writes them: random bytes, the same at every run, with line feeds and
 * carriage returns among them; it begins and ends with bytes that are no text.
 */
inline std::filesystem::path writeJunk(const std::filesystem::path& file, std::size_t bytes)
{
    std::mt19937 random(20261217);
    std::string junk(bytes, '\xFF');
    constexpr std::size_t edge = 64;
    for (std::size_t i = edge; i + edge < bytes; ++i)
        junk[i] = static_cast<char>(random() & 0xFF);
    std::ofstream(file, std::ios::binary) << junk;
    return file;
}

/** A pre-commit hook that writes `junk` (a file, see writeJunk) on its error output and refuses. */
inline std::filesystem::path writeJunkPreCommitHook(const std::filesystem::path& folder, const std::filesystem::path& junk)
{
    return writeScript(folder, "pre-commit", "cat '" + junk.string() + "' >&2\nexit 1\n");
}

} // namespace vantor::testing
