#pragma once

// The rule of the recent-repositories list, which the sidebar alone writes and
// the welcome page reads: oldest first, newest last, at most 20 rows, one row
// per repository. Pure functions over the rows, so the rule is testable
// without a database.

#include "foundation/settingsRecords.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

inline constexpr std::size_t maxRecentRepositories = 20;

/**
 * The key of a path that is a key already (a row's local_path, a working
 * tree's top as the search found it, links resolved), compared as written:
 * lexically normal, without a trailing '/'. File names here are
 * case-sensitive, so letter case is kept; the path is split at '/' only. It
 * never asks the file system, which for a repository on a hung share would
 * hold the UI thread until the share answers.
 */
std::string recordedPathKey(const std::filesystem::path& path);

/** The rows without any row whose path, taken as a key (recordedPathKey), is `key`, in their order. */
std::vector<vantor::RecentRepository> withoutRecentKey(std::vector<vantor::RecentRepository> rows, const std::string& key);

/**
 * The row that records `path`, a working tree's top as the search found it,
 * as opened: name the folder's name (else the key), local_path the key.
 */
vantor::RecentRepository recentRepositoryRow(const std::filesystem::path& path, std::string lastOpened);

/** The rows with `row` as the newest: the rows of its folder removed, it appended, the oldest dropped beyond the limit. */
std::vector<vantor::RecentRepository> withRecentRow(std::vector<vantor::RecentRepository> rows, vantor::RecentRepository row);

/**
 * The rows with `path` recorded as the newest: its old row removed, a new one
 * appended (recentRepositoryRow), and the oldest rows dropped beyond the limit.
 */
std::vector<vantor::RecentRepository> withRecentRepository(std::vector<vantor::RecentRepository> rows,
                                                           const std::filesystem::path& path, std::string lastOpened);

/** The local time as "2024-05-01 14:03"; "just now" when it cannot be told. */
std::string formatLastOpened();

/** The selector's label of a row: its name (else the folder's name, else the path), two spaces, the short path. */
std::string recentRepositoryLabel(const vantor::RecentRepository& row);

} // namespace vantor::desktop
