#pragma once

#include <string_view>
#include <system_error>

namespace vantor::desktop {

/**
 * Why a repository query failed. Codes live in the category "vantor.git";
 * 0 is never used, so an empty std::error_code still means success.
 */
enum class GitError : int {
    gitNotFound = 1,   // "git executable not found"
    commandFailed = 2, // "git command failed"
    cancelled = 3,     // "git operation cancelled"
    refNotFound = 4,   // "git ref not found"
    // The folder or the revision that git refused; git's own words go to the log.
    notARepository = 5,  // "not a git repository"
    bareRepository = 6,  // "bare repository has no working tree"
    missingFolder = 7,   // "repository folder not found"
    brokenGitFile = 8,   // "broken .git file"
    unknownRevision = 9, // "unknown revision"
    // git stops before any command: a configuration file it cannot read. Reported in git's words.
    unreadableConfiguration = 10, // "git cannot read its configuration"
};

/** The one "vantor.git" category of the process; values outside 1 to 10 read "unknown git error". */
const std::error_category& gitErrorCategory();

std::error_code makeGitErrorCode(GitError value);

/**
 * An error whose message is git's own words, for a failure only git can
 * explain ("bad config line 1 in file /home/ann/.gitconfig"). Codes live in
 * the category "vantor.git.words"; equal words give equal codes. The words
 * are kept for the life of the process, so only a bounded number of distinct
 * ones get a code of their own: past that, the code of `otherwise`.
 */
std::error_code makeGitWordsErrorCode(std::string_view words, GitError otherwise);

/** Found by argument-dependent lookup, so `code == GitError::cancelled` works. */
inline std::error_code make_error_code(GitError value) { return makeGitErrorCode(value); }

} // namespace vantor::desktop

template<>
struct std::is_error_code_enum<vantor::desktop::GitError> : std::true_type {};
