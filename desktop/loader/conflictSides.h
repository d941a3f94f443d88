#pragma once

#include <optional>
#include <string>

namespace vantor::desktop {

/**
 * The two versions of an unmerged path as git would check them out (index
 * stages 2 and 3, through the path's filters). A side the merge does not
 * have (the deleting side, or the side that did not add the file) is empty.
 */
struct ConflictSides {
    std::optional<std::string> ours;
    std::optional<std::string> theirs;
};

} // namespace vantor::desktop
