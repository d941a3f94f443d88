#pragma once

#include <string>

namespace vantor::desktop {

/** One stash (GitRepoLoader::loadStashes), newest first. */
struct StashEntry {
    int index = 0;       // the n of git's own stash@{n}: pass it back to act on this stash
    std::string ref;     // "stash@{n}"
    std::string message; // the message part of the reflog subject (display text)
    std::string branch;  // the branch named in the subject; empty when it names none
    std::string hash;    // the stash commit's id
    std::string date;    // committer date, strict ISO 8601

    friend bool operator==(const StashEntry&, const StashEntry&) = default;
};

} // namespace vantor::desktop
