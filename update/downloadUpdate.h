#pragma once

#include "update/appcast.h"
#include "update/updateTypes.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::update {

class UpdateFetcher;

/** What one download job achieved. */
struct DownloadResult {
    bool ok = false;             // the fetcher delivered the file and it was moved into place
    bool verified = false;       // its SHA-256 matched the feed's digest
    std::string error;           // the reason when not ok or not verified
    std::filesystem::path path;  // where the installer lies when ok and verified
};

/**
 * The installer's file name: the last path segment of `url` with the query
 * dropped (no decoding), or "update." and the kind's name when that segment is
 * empty. The result may still be unusable ("..", "a\\b"): see confinedDownloadPath.
 */
std::string installerFileName(const std::string& url, ArtifactKind kind);

/** `name` names one entry of a folder: not empty, not "." or "..", no separator or NUL. */
bool isPlainFileName(std::string_view name);

/**
 * `downloadDir`/`folderName`/`fileName`, or no value when either name is not a
 * plain file name or the result would not lie inside `downloadDir`.
 */
std::optional<std::filesystem::path> confinedDownloadPath(
    const std::filesystem::path& downloadDir, std::string_view folderName, std::string_view fileName);

/**
 * The body of a download job, on a worker thread. Makes the destination's folder
 * private (0700), has the fetcher write into a fresh temporary file beside the
 * destination, hashes it and only then renames it to `destination`. A failed or
 * unverified download leaves no file behind.
 * A download is held to `declaredSize` (the feed's; 0: largestArtifactSize):
 * once the fetcher reports more, `cancel` is set to stop it, and a file larger
 * than that fails the download.
 */
DownloadResult downloadUpdate(UpdateFetcher& fetcher, const std::string& url, const std::filesystem::path& destination,
    const std::string& sha256, std::uint64_t declaredSize, const std::function<void(DownloadProgress)>& progress,
    const std::shared_ptr<std::atomic<bool>>& cancel);

} // namespace vantor::update
