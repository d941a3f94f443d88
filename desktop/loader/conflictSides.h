#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vantor::desktop {

/** The largest conflicted text the loader reads (GitRepoLoader::loadConflictFileText): beyond it, resolving it on a page is out of reach. */
inline constexpr std::size_t conflictTextLimit = 16u << 20;

/**
 * The two versions of an unmerged path as the repository stores them (the
 * blobs of index stages 2 and 3): no filter program of the repository runs
 * and no line ending is converted, so a side kept whole is written with the
 * line endings git stores (adding it converts nothing back). A side the
 * merge does not have (the deleting side, or the side that did not add the
 * file) is empty.
 */
struct ConflictSides {
    std::optional<std::string> ours;
    std::optional<std::string> theirs;
};

} // namespace vantor::desktop
