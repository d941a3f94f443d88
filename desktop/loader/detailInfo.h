#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantor::desktop {

/** One changed file of a commit, against its first parent. */
struct FileChange {
    std::string status;    // first letter of git's name-status code (M, A, D, R, C, T …)
    std::string directory; // the path up to and including its last '/'; empty at the top
    std::string fileName;  // the rest of the path; for a rename or copy the new name
    int added = 0;         // 0 for a binary file
    int removed = 0;
    bool binary = false;   // git counts no lines of it: a binary file
    std::string patch;     // at most 40 lines of each section of the file's patch (a type change has two), each ending in '\n'
    // A version larger than a diff is read for (DiffLimits::fileBytes): neither counted nor
    // patched, and this is the size of its larger version. None for a file read.
    std::optional<std::uint64_t> largeSize;
};

/**
 * The details of one commit (GitRepoLoader::loadDetail). Paths are the bytes
 * git stores; subject, author, body and date are valid UTF-8 for display.
 */
struct DetailInfo {
    std::string hash;                 // full commit id
    std::string subject;
    std::string author;
    std::string body;                 // trimmed at both ends
    std::string date;                 // author date as "%b %d, %Y · %H:%M"
    std::vector<std::string> parents; // first parent first; empty for a root commit
    std::vector<FileChange> files;    // in git's order
    int totalAdded = 0;
    int totalRemoved = 0;
};

} // namespace vantor::desktop
