#pragma once

// Private to the loader's sources: which changed files are too large for a
// diff to read, found without reading them. git reads both versions of a
// file whole to count its lines or write its patch, minutes for a file of
// GiBs, so the queries that list many files' diffs leave those files out.

#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "desktop/loader/gitRepoLoaderRunner.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vantor::desktop::loader {

/** What stands at `file` in the working tree, not followed if a link: its size, or none when nothing is there. */
struct WorkTreeEntry {
    std::optional<std::uint64_t> size;
    bool diffable = false; // a regular file or a link, which git reads as text; never a FIFO that would hold it
    bool folder = false;   // git takes a file it tracks that became a folder as deleted
};

WorkTreeEntry workTreeEntry(const std::filesystem::path& repo, const std::string& file);

/**
 * The sizes of those blobs of `ids` that are larger than `limit` bytes, by
 * id, as git's object headers give them: no blob is read. One run of `git`
 * asks them all. Every id must name a blob; each is asked once however often
 * it is given.
 */
boost::asio::awaitable<std::expected<LargeFileMap, std::error_code>> largeBlobSizes(std::filesystem::path git,
    std::filesystem::path repo, std::vector<std::string> ids, std::uint64_t limit);

/**
 * What the runs of runsLeavingOut print, one after another, joined: the
 * records of a "-z" listing end on their own. Fails as the first run that
 * fails; nothing to run gives the empty output.
 */
boost::asio::awaitable<std::expected<std::string, std::error_code>> runEach(
    const GitCommandRunner& runner, std::filesystem::path repo, std::vector<std::vector<std::string>> runs);

/** The blobs both sides of `changes` name (files and links, not submodules), for largeBlobSizes. */
std::vector<std::string> blobIdsOf(const std::vector<RawChange>& changes);

/**
 * The paths of `changes` (both paths of a rename or copy) with a side among
 * `largeBlobs`, each under its new path with the size of its larger side.
 */
LargeFileMap largeChanges(const std::vector<RawChange>& changes, const LargeFileMap& largeBlobs);

/** The paths largeChanges found, a rename's or copy's source too: the paths a diff must leave out. */
std::vector<std::string> pathsToLeaveOut(const std::vector<RawChange>& changes, const LargeFileMap& large);

} // namespace vantor::desktop::loader
