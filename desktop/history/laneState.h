#pragma once

#include "desktop/history/graphRow.h"
#include "desktop/history/partialSHA1.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vantor::desktop {

/**
 * Where the id a lane expects lies among the parent ids the commit store
 * keeps (CommitStore::parentAt). The store holds every parent id anyway, so a
 * checkpoint keeps this (4 bytes) instead of the id (20 bytes).
 */
using ParentSlot = std::uint32_t;
inline constexpr ParentSlot noParentSlot = 0xFFFFFFFF; // not known

/** Where the parents given to one step lie in the store: the origin of the lanes the step opens. */
struct RowParents {
    std::uint64_t first = noParentSlot; // the slot of the row's first kept parent
    // The place of each parent given to the step among the row's kept parents;
    // empty when the step is given all of them, in order.
    std::span<const std::uint8_t> indices;
};

/** One vertical lane of the commit graph. */
struct LaneSlot {
    PartialSHA1 id;          // the commit this lane expects next; meaningful only while active
    bool active = false;
    std::int32_t colour = 0; // colour index 0 to 7
    ParentSlot origin = noParentSlot; // where the store keeps `id`, when the step that opened the lane was told

    friend bool operator==(const LaneSlot&, const LaneSlot&) = default;
};

/**
 * The active lanes of a LaneState, kept compactly: what a checkpoint of the
 * graph layout holds. Inactive lanes are only counted; nothing of theirs
 * affects later rows. A lane whose origin is known keeps that (8 bytes in
 * all) instead of its id (24); restoring it asks the store for the id.
 */
struct LaneSnapshot {
    struct ReferencedLane {
        ParentSlot origin = 0;
        std::uint32_t laneAndColour = 0; // lane << 3 | colour

        friend bool operator==(const ReferencedLane&, const ReferencedLane&) = default;
    };
    struct HeldLane {
        PartialSHA1 id;
        std::uint32_t laneAndColour = 0; // lane << 3 | colour

        friend bool operator==(const HeldLane&, const HeldLane&) = default;
    };
    std::vector<ReferencedLane> referenced; // in lane order
    std::vector<HeldLane> held;             // the others, in lane order
    std::uint32_t laneCount = 0;
    std::int32_t nextColour = 0;

    /** Heap bytes this snapshot takes besides itself. */
    std::size_t heapBytes() const
    {
        return referenced.capacity() * sizeof(ReferencedLane) + held.capacity() * sizeof(HeldLane);
    }

    friend bool operator==(const LaneSnapshot&, const LaneSnapshot&) = default;
};

/**
 * The lanes of the commit graph between two history rows, carried from one row
 * to the next in the order git printed the commits. Lane numbers are positions
 * in lanes(); the vector only grows, and a lane that ends becomes inactive and
 * may be taken again.
 *
 * Beside the lanes the state keeps, in step with them, which lanes expect each
 * id, which lanes are free and how many active lanes use each colour: a row's
 * step then costs about the same with five lanes open as with five hundred.
 *
 * `parents` given to advance and layoutRow are the parents the row opens or
 * joins lanes for: callers leave out parents that were printed above the row
 * (git's default order does that when commit dates are skewed), since a lane
 * waiting for such a parent would never be closed. The graph layout draws
 * those lines itself, in a lane that laneForLineUp finds free.
 */
class LaneState {
public:
    const std::vector<LaneSlot>& lanes() const { return m_lanes; }
    std::int32_t nextColour() const { return m_nextColour; }

    /**
     * The colour for `lane`: the first of nextColour, nextColour + 1, ... (modulo
     * 8) that no other active lane uses, or nextColour when all eight are used.
     * Moves nextColour past the pick.
     */
    std::int32_t pickColour(std::size_t lane);

    /**
     * Moves the lanes past one commit. Told where the store keeps `parents`,
     * the lanes it opens know their origin, and a snapshot refers to their ids
     * instead of holding them. Returns the lane of the commit's node.
     */
    std::int32_t advance(const PartialSHA1& id, std::span<const PartialSHA1> parents, const RowParents* origin = nullptr);

    /**
     * From now on keeps which row last drew each lane, counting the rows this
     * state steps through from 0: laneForLineUp needs it. A stream's lanes
     * keep it; a cursor restored from checkpoints has no use for it.
     */
    void keepDrawnRows() { m_keepsDrawnRows = true; }

    /**
     * The lowest lane where a line can run from row `from` down into the node
     * of the row laid out last without crossing anything the rows between
     * draw: a lane not open now that no row from `from` on drew, or the
     * node's own lane when that row opened it. It may lie past the last lane;
     * `taken(lane)` refuses others besides. Needs keepDrawnRows.
     */
    template<typename Taken>
    std::int32_t laneForLineUp(std::uint64_t from, Taken taken) const
    {
        for (std::size_t lane = 0;; ++lane) {
            if (taken(lane))
                continue;
            if (lane >= m_lanes.size())
                return static_cast<std::int32_t>(lane);
            if (static_cast<std::int32_t>(lane) == m_lastNode ? m_lastNodeDrawnUntil <= from
                                                              : !m_lanes[lane].active && m_drawnUntil[lane] <= from)
                return static_cast<std::int32_t>(lane);
        }
    }

    /** advance, returning the commit's graph row. */
    GraphRow layoutRow(const PartialSHA1& id, std::span<const PartialSHA1> parents);

    /** layoutRow into `row`, reusing its edges' storage: a wide row has hundreds of edges. */
    void layoutRow(const PartialSHA1& id, std::span<const PartialSHA1> parents, GraphRow& row);

    /** The lanes in compact form. */
    LaneSnapshot snapshot() const;

    /**
     * Becomes the state `snapshot` was taken of (keeping this state's
     * allocations); `resolve` gives the id at each ParentSlot it refers to.
     */
    template<typename Resolve>
    void restore(const LaneSnapshot& snapshot, Resolve resolve)
    {
        beginRestore(snapshot);
        // Every id first, then the index: the ids lie scattered over the
        // store, and a loop that only copies them keeps many of those cache
        // misses in flight at once, where indexing each as it comes waits
        // for one after another.
        for (const LaneSnapshot::ReferencedLane& lane : snapshot.referenced)
            placeLane(lane.laneAndColour, resolve(lane.origin), lane.origin);
        for (const LaneSnapshot::HeldLane& lane : snapshot.held)
            placeLane(lane.laneAndColour, lane.id, noParentSlot);
        finishRestore(snapshot);
    }

    /** restore for a snapshot that refers to no id (its state was never told the rows). */
    void restore(const LaneSnapshot& snapshot);

    std::size_t activeCount() const { return m_activeCount; }

    /** Equal lane counts, equal active lanes (id and colour) and equal nextColour. */
    friend bool operator==(const LaneState& a, const LaneState& b);

private:
    struct Step;

    template<typename Visit>
    void forEachExpecting(const PartialSHA1& id, Visit visit) const;
    std::int32_t firstExpecting(const PartialSHA1& id) const;
    std::int32_t lowestFreeLane(std::int32_t except) const;
    std::int32_t appendLane();
    std::size_t home(const PartialSHA1& id) const;
    void index(std::int32_t lane);
    void unindex(std::int32_t lane);
    void growIndex();
    void activate(std::int32_t lane, const PartialSHA1& id, ParentSlot origin);
    void deactivate(std::int32_t lane);
    void setColour(std::int32_t lane, std::int32_t colour);
    std::int32_t step(const PartialSHA1& id, std::span<const PartialSHA1> parents, const RowParents* origin, GraphRow* row);
    template<typename Matches>
    void noteDrawn(const Matches& matches, std::int32_t node);
    void beginRestore(const LaneSnapshot& snapshot);
    /** A lane of a snapshot being restored, not yet indexed or counted. */
    void placeLane(std::uint32_t laneAndColour, const PartialSHA1& id, ParentSlot origin)
    {
        LaneSlot& slot = m_lanes[laneAndColour >> 3];
        slot.id = id;
        slot.origin = origin;
        slot.colour = static_cast<std::int32_t>(laneAndColour & 7);
    }
    /** Indexes and counts the lanes placeLane placed. */
    void finishRestore(const LaneSnapshot& snapshot);
    void markActive(std::int32_t lane);

    static constexpr std::int32_t none = -1;

    std::vector<LaneSlot> m_lanes;
    std::int32_t m_nextColour = 0;
    // In step with m_lanes: every active lane by the id it expects, in an
    // open-addressing table of lane numbers (linear probing, at most half
    // full); the ids themselves stay in m_lanes. Cheap to refill from a
    // checkpoint: no keys are copied, nothing is allocated.
    std::vector<std::int32_t> m_index;
    std::vector<std::uint64_t> m_activeBits; // bit i of word i / 64: lane i is active
    std::array<std::int32_t, 8> m_activeColours {}; // active lanes per colour
    std::size_t m_activeCount = 0;
    // Kept only after keepDrawnRows(): one past the last row that drew each
    // lane (0: none did), beside m_lanes; the rows stepped; the last row's
    // node lane, and one past the last row before it that drew that lane
    // when the row opened it (else one past the row itself).
    bool m_keepsDrawnRows = false;
    std::uint64_t m_rowsStepped = 0;
    std::vector<std::uint64_t> m_drawnUntil;
    std::int32_t m_lastNode = none;
    std::uint64_t m_lastNodeDrawnUntil = 0;
};

} // namespace vantor::desktop
