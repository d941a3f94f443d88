#pragma once

namespace vantor::desktop {

/**
 * Working-tree status counts (GitRepoLoader::loadStatus). Each status entry
 * counts once, the first rule deciding: unmerged (U on either side, AA, DD) is
 * conflicted; A in the index or untracked is added; D on either side is
 * deleted; anything else is modified.
 */
struct StatusInfo {
    bool clean = true; // git listed no entry at all
    int added = 0;
    int modified = 0;
    int deleted = 0;
    int conflicted = 0;
};

} // namespace vantor::desktop
