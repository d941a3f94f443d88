#pragma once

// The search box's two searches: commits of the indexed history and the refs
// of a loaded snapshot. Both are pure functions over data already in memory;
// neither runs git.

#include "desktop/history/commitStore.h"
#include "desktop/history/searchResult.h"

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

struct RepoSnapshot;

/**
 * Commits whose id starts with the query (when it is 1 to 40 hex digits, in
 * either case), or whose subject, author name or date text (formatCommitDate,
 * relative to now) contains it, ignoring ASCII case. In row order from
 * `firstRow`, newest first, at most `maximum`. Runs on any thread over a
 * snapshot, so that a search of a large history stays off the UI thread;
 * when `stop` is requested it ends early with the matches found so far.
 */
std::vector<SearchResult> searchCommitStore(const CommitStore::Snapshot& store, std::string_view query,
                                            std::size_t maximum, std::size_t firstRow = 0, std::stop_token stop = {});
std::vector<SearchResult> searchCommitStore(const CommitStore& store, std::string_view query, std::size_t maximum);

/**
 * Branches, then remote-tracking branches ("origin/main"), then tags of the
 * snapshot whose names contain the query, ignoring ASCII case; at most
 * `maximumPerKind` of each kind.
 */
std::vector<SearchResult> searchRefs(const RepoSnapshot& snapshot, std::string_view query, std::size_t maximumPerKind);

/**
 * The needle occurs in the text when both are compared after tolower in the C
 * locale (A to Z match a to z; every other byte must be equal). The empty
 * needle occurs in every text.
 */
bool containsIgnoreCase(std::string_view text, std::string_view needle);

/** The first text, then "  ·  " and the second and the third, each only when not empty. */
std::string joinLabels(std::string_view first, std::string_view second, std::string_view third);

} // namespace vantor::desktop
