#pragma once

#include <cstdint>
#include <optional>

namespace vantor::desktop {

/**
 * One line segment of a history row's graph. Both lanes present and equal: a
 * lane passing the row; only upperLane: a lane ending in the row's node; only
 * lowerLane: a line from the node down into a parent's lane.
 */
struct GraphEdge {
    std::optional<std::int32_t> upperLane; // where it meets the row's upper border
    std::optional<std::int32_t> lowerLane; // where it meets the row's lower border
    std::int32_t colour = 0;               // colour index 0 to 7

    friend bool operator==(const GraphEdge&, const GraphEdge&) = default;
};

} // namespace vantor::desktop
