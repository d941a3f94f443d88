#pragma once

#include <filesystem>

namespace vantor::desktop {

/**
 * Where a repository's rebase state and the interactive rebase's own message
 * files live. Plain file-system look-ups: none runs git, none throws on a
 * file-system error.
 */

/**
 * The git directory: "<repository>/.git" when it is a folder, or the folder a
 * ".git" file names after "gitdir:" (relative to the repository when the
 * path is relative). Anything else falls back to "<repository>/.git".
 */
std::filesystem::path resolveGitDir(const std::filesystem::path& repository);

/** "<git dir>/vantor-rebase-msgs": the planned todo and the reworded messages. Computes only. */
std::filesystem::path rebaseMessageDir(const std::filesystem::path& repository);

/**
 * Removes the message folder once no interactive rebase is in progress. While
 * "rebase-merge" exists (or its existence cannot be told) the folder stays:
 * the remaining exec lines of git's todo still read its files.
 */
void cleanupRebaseMessageDir(const std::filesystem::path& repository);

/** True when git has a rebase of either kind under way ("rebase-merge" or "rebase-apply"). */
bool isRebaseInProgress(const std::filesystem::path& repository);

} // namespace vantor::desktop
