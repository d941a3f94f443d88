#pragma once

#include "desktop/history/graphRow.h"
#include "desktop/history/partialSHA1.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vantor::desktop {

/** One vertical lane of the commit graph. */
struct LaneSlot {
    PartialSHA1 id;          // the commit this lane expects next; meaningful only while active
    bool active = false;
    std::int32_t colour = 0; // colour index 0 to 7

    friend bool operator==(const LaneSlot&, const LaneSlot&) = default;
};

/**
 * The lanes of the commit graph between two history rows, carried from one row
 * to the next in the order git printed the commits. Lane numbers are positions
 * in `lanes`; the vector only grows, and a lane that ends becomes inactive and
 * may be taken again.
 *
 * `parents` given to advance and layoutRow are the parents the row draws
 * lines to: callers leave out parents that were printed above the row (git's
 * default order does that when commit dates are skewed), since a line cannot
 * go up and a lane waiting for such a parent would never be closed.
 */
struct LaneState {
    std::vector<LaneSlot> lanes;
    std::int32_t nextColour = 0; // where the next colour search starts

    /**
     * The colour for `lane`: the first of nextColour, nextColour + 1, ... (modulo
     * 8) that no other active lane uses, or nextColour when all eight are used.
     * Moves nextColour past the pick.
     */
    std::int32_t pickColour(std::size_t lane);

    /** Moves the lanes past one commit. */
    void advance(const PartialSHA1& id, std::span<const PartialSHA1> parents);

    /** advance, returning the commit's graph row. */
    GraphRow layoutRow(const PartialSHA1& id, std::span<const PartialSHA1> parents);

    friend bool operator==(const LaneState&, const LaneState&) = default;
};

} // namespace vantor::desktop
