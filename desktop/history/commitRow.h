#pragma once

#include "desktop/history/graphEdge.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantor::desktop {

/** The display record of one history row; a plain value. */
struct CommitRow {
    std::array<char, 40> id {};          // 40 hex digits, not terminated; a shorter id is padded with zero bytes
    std::string author;
    std::string date;                    // already formatted in the user's date format
    std::string subject;
    std::string initials;
    std::vector<std::string> branches;   // local branches at this commit
    std::vector<std::string> remotes;    // remote-tracking branches at this commit
    std::vector<std::string> tags;
    bool isMerge = false;
    std::int32_t nodeLane = 0;
    std::int32_t laneCount = 1;
    std::int32_t colour = 0;             // colour index 0 to 7 of the node's lane
    std::vector<GraphEdge> edges;
};

} // namespace vantor::desktop
