#pragma once

#include "desktop/history/graphRow.h"
#include "desktop/history/laneState.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

namespace vantor::desktop {

class CommitStore;

/**
 * The commit graph of every row of a CommitStore, without keeping a GraphRow
 * per row. extend() runs the lanes over newly stored rows and keeps a copy of
 * the lane state every `checkpointInterval` rows; rowLanes() recomputes any
 * row from the nearest checkpoint, or from the last row it computed when that
 * is closer, so scrolling row by row costs one step per row.
 *
 * A parent that git printed above its child (skewed commit dates) gets no line
 * from the child: the lane would wait for a commit that has already passed.
 *
 * Memory grows by one lane state per checkpoint interval. One thread at a
 * time; the layout follows one store, and a store that is cleared needs a
 * reset() here.
 */
class GraphLayout {
public:
    static constexpr std::size_t checkpointInterval = 256;

    GraphLayout();

    /** Back to an empty graph: one empty checkpoint, nothing laid out, no cursor. */
    void reset();

    /** Lays out the rows of `store` that arrived since the last call. */
    void extend(const CommitStore& store);

    /** Rows laid out by extend so far. */
    std::size_t laidOutRows() const { return m_laidOut; }

    /** The lane state after the last laid-out row. */
    const LaneState& laneState() const { return m_state; }

    /** Lane states before rows 0, interval, 2 * interval, ... */
    const std::deque<LaneState>& checkpoints() const { return m_checkpoints; }

    /**
     * The graph row of `row`, which must be laid out already. The reference
     * stays valid until the next rowLanes or reset.
     */
    const GraphRow& rowLanes(std::size_t row, const CommitStore& store);

private:
    static constexpr std::uint64_t noRow = std::numeric_limits<std::uint64_t>::max();

    std::deque<LaneState> m_checkpoints; // a deque: growing never moves the ones kept
    LaneState m_state;
    std::size_t m_laidOut = 0;
    LaneState m_cursor;
    std::uint64_t m_cursorRow = noRow;
    GraphRow m_cachedRow;
};

} // namespace vantor::desktop
