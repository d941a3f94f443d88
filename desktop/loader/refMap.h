#pragma once

#include "desktop/history/partialSHA1.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <string>
#include <vector>

namespace vantor::desktop {

/** The ref names that point at one commit, each list in git's order. */
struct CommitRefs {
    std::vector<std::string> branches;       // without "refs/heads/"
    std::vector<std::string> remoteBranches; // without "refs/remotes/": "origin/main"
    std::vector<std::string> tags;           // without "refs/tags/"

    bool operator==(const CommitRefs&) const = default;
};

/**
 * Every commit that some ref points at (annotated tags peeled to their
 * commit), with the names of its branches, remote-tracking branches and tags.
 * A commit that only another ref points at (the stash, notes, a remote's HEAD)
 * has a key with three empty lists.
 */
using RefMap = boost::unordered_flat_map<PartialSHA1, CommitRefs, PartialSHA1Hash>;

} // namespace vantor::desktop
