#pragma once

#include <string>

namespace vantor::desktop {

/** One path of the merge state (GitRepoLoader::loadMergeFiles). */
struct MergeFile {
    std::string path; // relative to the working tree, the bytes git stores
    int state = 0;    // 0 still unmerged, 1 resolved (a staged change, no conflict)
    int kind = 0;     // for state 0 the conflict kind 1 to 7 (see mergeConflictKindText); else 0
};

} // namespace vantor::desktop
