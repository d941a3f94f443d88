#pragma once

namespace vantor::desktop {

/** The choices of the merge dialog; each true field adds its git option to the merge. */
struct MergeOptions {
    bool noCommit = false;                // "--no-commit"
    bool squash = false;                  // "--squash"
    bool allowUnrelatedHistories = false; // "--allow-unrelated-histories"
    bool ff = false;                      // "--ff"
    bool ffOnly = false;                  // "--ff-only"
};

} // namespace vantor::desktop
