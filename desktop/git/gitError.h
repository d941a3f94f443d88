#pragma once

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
};

/** The one "vantor.git" category of the process; values outside 1 to 9 read "unknown git error". */
const std::error_category& gitErrorCategory();

std::error_code makeGitErrorCode(GitError value);

/** Found by argument-dependent lookup, so `code == GitError::cancelled` works. */
inline std::error_code make_error_code(GitError value) { return makeGitErrorCode(value); }

} // namespace vantor::desktop

template<>
struct std::is_error_code_enum<vantor::desktop::GitError> : std::true_type {};
