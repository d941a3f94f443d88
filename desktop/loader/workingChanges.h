#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantor::desktop {

/**
 * One changed path of the working tree or of a stash. Paths are the bytes git
 * stores, relative to the working tree, never quoted or re-encoded, so they
 * can be handed back to git as they are.
 */
struct WorkingFileChange {
    std::string path;      // the new path of a rename or copy; a folder ends with '/'
    std::string oldPath;   // the source of a rename or copy; empty otherwise
    std::string directory; // path up to and including its last '/' (a trailing '/' does not count)
    std::string fileName;  // the rest of path; a folder keeps its trailing '/'
    char status = ' ';     // git's letter; 'A' for untracked, '!' for conflicted
    bool conflicted = false;
    bool untracked = false;
    int added = 0;         // line counts from git's numstat; 0 when unknown or binary
    int removed = 0;
    // A version larger than a diff is read for (DiffLimits::fileBytes): its lines were not
    // counted, and this is the size of its larger version. None for a file counted.
    std::optional<std::uint64_t> largeSize;
    bool binary = false;   // git's numstat counts no lines: a binary file
};

/** The changes page's model (GitRepoLoader::loadWorkingChanges), in git's order. */
struct WorkingChanges {
    std::vector<WorkingFileChange> staged;   // from the index column
    std::vector<WorkingFileChange> unstaged; // work-tree column, untracked and conflicted paths
    std::optional<std::string> branch;       // the branch HEAD names as the same status read saw it; "HEAD" when detached
};

} // namespace vantor::desktop
