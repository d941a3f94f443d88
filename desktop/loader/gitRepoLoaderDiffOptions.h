#pragma once

// Private to the loader's sources: the options that decide which lines a
// diff of a changed file holds. A page shows a file's diff (git diff) beside
// the counts of its lines (diff-files, diff-index): both take their options
// from here, so that a row's counts are the lines of the diff it opens.

#include "desktop/loader/gitRepoLoaderRunner.h"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vantor::desktop::loader {

/**
 * The user's choices that change which lines a diff holds, as git diff reads
 * them from the configuration. Plumbing reads none of them: the counts pass
 * them as options.
 */
struct DiffLineSettings {
    std::string algorithm; // diff.algorithm, as git names it ("histogram"); empty for git's default
};

/**
 * Reads the settings of the configuration of `repo` as git diff reads them.
 * A value git refuses (an algorithm it does not know) reads as unset, never
 * passed on: git diff, like git status, then fails on it itself.
 */
boost::asio::awaitable<std::expected<DiffLineSettings, std::error_code>> readDiffLineSettings(
    const GitCommandRunner& runner, std::filesystem::path repo);

/**
 * `command` (a git diff command and its options) comparing the lines itself,
 * as the pages show them: no external diff and no text conversion, which
 * would start a program of the repository's choosing. Plumbing is given
 * `settings` too; git diff reads them itself, and is given none.
 */
std::vector<std::string> withLineOptions(std::vector<std::string> command, const DiffLineSettings& settings = {});

/**
 * `command` (a git diff command of the index) pairing a file deleted and one
 * added as a move where git status pairs them, by the same similarity (git's
 * default: half the file). A staged move's counts and its diff both ask for
 * it here, so that git pairs the same two names in both.
 */
std::vector<std::string> withMovesPaired(std::vector<std::string> command);

} // namespace vantor::desktop::loader
