#pragma once

// The details panel's changed files with their patches parsed. Parsing a
// thousand patches is work for the detail load's worker, not for the UI
// thread that shows the panel.

#include "desktop/loader/detailInfo.h"
#include "diff/diffFile.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace vantor::desktop {

class GitRepoLoader;

/** One changed file's patch as the details panel shows it. */
struct DetailPatch {
    vantor::diff::DiffFile diff; // empty when the file has no patch
    std::int32_t rows = 0;       // the display rows of its side-by-side view
};

/** A commit's details and the patch of each of its files (one per file, in order). */
struct ShownDetail {
    DetailInfo info;
    std::vector<DetailPatch> patches;
};

/** Every file's patch parsed (parseFileDiff) and its display rows counted. Pure: any thread. */
std::vector<DetailPatch> parseDetailPatches(const std::vector<FileChange>& files);

/**
 * GitRepoLoader::loadDetail, then the patches parsed on the same worker.
 * `loader` is kept alive by the task.
 */
boost::asio::awaitable<std::expected<ShownDetail, std::error_code>> loadShownDetail(
    std::shared_ptr<GitRepoLoader> loader, std::filesystem::path repo, std::string commit);

} // namespace vantor::desktop
