#pragma once

// What a clone or a repository creation leaves behind when it fails: the
// folder it was making is removed again, but only a folder that was not
// there before it started, so nothing the user had is ever touched (a clone
// into an empty folder the user made takes out only what it wrote: see
// ClaimedEmptyFolder).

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
 * Removes `folder` and everything in it, when there is anything. The outcome
 * is logged after `who` ("GitRepoCloner"); a folder that cannot be removed
 * stays.
 */
void removeUnfinishedFolder(const std::filesystem::path& folder, std::string_view who);

} // namespace vantor::desktop
