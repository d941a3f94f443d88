#pragma once

#include <cstdint>
#include <string>

namespace vantor::desktop {

/** One hit of the history search: a commit, or a branch, remote-tracking branch or tag. */
struct SearchResult {
    enum class Kind : std::int32_t {
        Commit = 0,
        Branch = 1,
        Remote = 2, // remote-tracking branch
        Tag = 3,
    };

    Kind kind = Kind::Commit;
    std::string title;  // first line shown
    std::string detail; // second line shown; may be empty
    std::string target; // a full commit id (isCommit) or a ref name
    bool isCommit = false;

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

} // namespace vantor::desktop
