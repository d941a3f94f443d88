#pragma once

// The details panel's changed files with their patches parsed. Parsing a
// thousand patches is work for the detail load's worker, not for the UI
// thread that shows the panel.

#include "desktop/loader/detailInfo.h"
#include "diff/preparedDiff.h"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace vantor::desktop {

class GitRepoLoader;

/** A commit's details and the patch of each of its files, one per file in order (empty without a patch). */
struct ShownDetail {
    DetailInfo info;
    std::vector<vantor::diff::PreparedDiff> patches;
};

/** Every file's patch parsed and its display rows built (prepareDiff). Pure: any thread. */
std::vector<vantor::diff::PreparedDiff> parseDetailPatches(const std::vector<FileChange>& files);

/**
 * GitRepoLoader::loadDetail, then the patches parsed on the same worker.
 * `loader` is kept alive by the task.
 */
boost::asio::awaitable<std::expected<ShownDetail, std::error_code>> loadShownDetail(
    std::shared_ptr<GitRepoLoader> loader, std::filesystem::path repo, std::string commit);

} // namespace vantor::desktop
