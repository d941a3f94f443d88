#pragma once

#include "desktop/history/graphEdge.h"

#include <cstdint>
#include <vector>

namespace vantor::desktop {

/** The graph of one history row: its node and the line segments crossing the row. */
struct GraphRow {
    std::int32_t nodeLane = 0;
    std::int32_t laneCount = 1; // one more than the highest lane the node or an edge touches
    std::int32_t colour = 0;    // colour index 0 to 7 of the node
    std::vector<GraphEdge> edges;

    friend bool operator==(const GraphRow&, const GraphRow&) = default;
};

} // namespace vantor::desktop
