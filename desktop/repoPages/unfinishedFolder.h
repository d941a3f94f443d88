#pragma once

// What a clone or a repository creation leaves behind when it fails: the
// folder it was making is removed again, but only a folder that was not
// there before it started, and a folder that was there and empty is emptied
// again, so nothing the user had is ever touched.

#include <filesystem>
#include <string_view>

namespace vantor::desktop {

/**
 * True when nothing, not even a dangling link, is at `path`. Asked before git
 * runs; any doubt (the question cannot be answered) says false, so the folder
 * is never claimed.
 */
bool isAbsent(const std::filesystem::path& path);

/**
 * True when `path` is a folder with nothing in it. Any doubt says false, so a
 * folder that may hold something of the user's is never emptied.
 */
bool isEmptyFolder(const std::filesystem::path& path);

/**
 * Removes `folder` and everything in it, when there is anything. The outcome
 * is logged after `who` ("GitRepoCloner"); a folder that cannot be removed
 * stays.
 */
void removeUnfinishedFolder(const std::filesystem::path& folder, std::string_view who);

/**
 * Removes everything in `folder` and keeps the folder itself: for a folder
 * that was empty before git began to fill it. Logged like
 * removeUnfinishedFolder; what cannot be removed stays.
 */
void emptyUnfinishedFolder(const std::filesystem::path& folder, std::string_view who);

} // namespace vantor::desktop
