#include "desktop/history/graphLayout.h"

#include "desktop/history/commitStore.h"
#include "desktop/history/parsedCommitBatch.h"

#include <algorithm>
#include <cassert>

namespace vantor::desktop {

namespace {

constexpr std::size_t maxParents = 255; // as many as the store keeps

/**
 * Rows between checkpoints with `activeLanes` open. A row's step costs about
 * the same however many lanes are open, but a checkpoint takes about 8 bytes
 * per open lane, and restoring it a little time per lane: with many lanes,
 * checkpoints are spaced so they take at most about 40 bytes per row, which
 * keeps the farthest row of a history of 500 lanes about 100 steps away.
 */
std::uint64_t spacingFor(std::size_t activeLanes)
{
    return std::clamp<std::uint64_t>(activeLanes / 5, GraphLayout::minSpacing, GraphLayout::maxSpacing);
}

/** Takes a checkpoint when one is due before the next row. */
void checkpointIfDue(GraphLayout::Stream& stream, std::vector<LaneCheckpoint>& taken)
{
    if (stream.nextRow != 0 && stream.rowsSinceCheckpoint >= spacingFor(stream.lanes.activeCount())) {
        taken.push_back(LaneCheckpoint {stream.nextRow, stream.lanes.snapshot()});
        stream.rowsSinceCheckpoint = 0;
    }
}

/** The parents a row draws lines to, with their places among the row's parents when some are left out. */
struct LaneParents {
    std::vector<PartialSHA1> kept;
    std::vector<std::uint8_t> indices;

    void clear()
    {
        kept.clear();
        indices.clear();
    }
    void add(const PartialSHA1& parent, std::size_t index)
    {
        kept.push_back(parent);
        indices.push_back(static_cast<std::uint8_t>(index));
    }
};

/**
 * The parents that row `row` draws lines to: all of them, unless git printed
 * one of them earlier (the store marks such rows), which is then left out.
 * `indices` is left empty when all of them are drawn.
 */
std::span<const PartialSHA1> laneParents(const CommitStore& store, std::size_t row, LaneParents& scratch,
                                         std::span<const std::uint8_t>& indices)
{
    std::span<const PartialSHA1> parents = store.parentsAt(row);
    indices = {};
    if (!store.recordAt(row).hasEarlierParent)
        return parents;
    scratch.clear();
    for (std::size_t i = 0; i < parents.size(); ++i) {
        auto parentRow = store.find(parents[i]);
        if (!parentRow || *parentRow > row)
            scratch.add(parents[i], i);
    }
    indices = scratch.indices;
    return scratch.kept;
}

} // namespace

std::vector<LaneCheckpoint> GraphLayout::extend(Stream& stream, const ParsedCommitBatch& batch)
{
    std::vector<LaneCheckpoint> taken;
    LaneParents scratch;
    for (const ParsedCommit& commit : batch.commits) {
        // The store keeps the first row of an id delivered twice; so does the layout.
        if (!stream.printed.insert(commit.id).second)
            continue;
        checkpointIfDue(stream, taken);
        std::span<const PartialSHA1> parents(commit.parents.data(), std::min(commit.parents.size(), maxParents));
        scratch.clear();
        for (std::size_t i = 0; i < parents.size(); ++i) {
            if (!stream.printed.contains(parents[i]))
                scratch.add(parents[i], i);
        }
        RowParents origin {CommitStore::placeParents(stream.parentEnd, parents.size()), scratch.indices};
        stream.lanes.advance(commit.id, scratch.kept, &origin);
        ++stream.nextRow;
        ++stream.rowsSinceCheckpoint;
    }
    return taken;
}

GraphLayout::GraphLayout()
{
    reset();
}

void GraphLayout::reset()
{
    m_checkpoints.assign(1, LaneCheckpoint {});
    m_checkpointBytes = sizeof(LaneCheckpoint);
    m_own = Stream {};
    m_cursor = LaneState {};
    m_cursorRow = noRow;
    m_cachedRow = GraphRow {};
}

void GraphLayout::append(std::vector<LaneCheckpoint> checkpoints)
{
    for (LaneCheckpoint& checkpoint : checkpoints) {
        assert(checkpoint.row > m_checkpoints.back().row);
        m_checkpointBytes += sizeof(LaneCheckpoint) + checkpoint.lanes.heapBytes();
        m_checkpoints.push_back(std::move(checkpoint));
    }
}

void GraphLayout::extend(const CommitStore& store)
{
    std::vector<LaneCheckpoint> taken;
    LaneParents scratch;
    std::span<const std::uint8_t> indices;
    for (std::size_t row = m_own.nextRow; row < store.size(); ++row) {
        checkpointIfDue(m_own, taken);
        std::span<const PartialSHA1> parents = laneParents(store, row, scratch, indices);
        RowParents origin {store.recordAt(row).firstParent, indices};
        m_own.lanes.advance(store.recordAt(row).id, parents, &origin);
        ++m_own.nextRow;
        ++m_own.rowsSinceCheckpoint;
    }
    append(std::move(taken));
}

void GraphLayout::restoreCursor(const LaneSnapshot& lanes, const CommitStore& store)
{
    // The lanes' ids lie scattered over the store: asking for all of them
    // before reading any lets the cache misses overlap instead of costing one
    // after another.
    for (const LaneSnapshot::ReferencedLane& lane : lanes.referenced)
        __builtin_prefetch(&store.parentAt(lane.origin));
    m_cursor.restore(lanes, [&store](ParentSlot origin) -> const PartialSHA1& { return store.parentAt(origin); });
}

const GraphRow& GraphLayout::rowLanes(std::size_t row, const CommitStore& store)
{
    assert(row < store.size());
    if (row == m_cursorRow)
        return m_cachedRow;
    auto after = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), std::uint64_t(row),
                                  [](std::uint64_t value, const LaneCheckpoint& checkpoint) { return value < checkpoint.row; });
    const LaneCheckpoint& nearest = *std::prev(after); // the first checkpoint is row 0's
    std::size_t start;
    if (m_cursorRow != noRow && row > m_cursorRow && m_cursorRow + 1 >= nearest.row) {
        start = static_cast<std::size_t>(m_cursorRow) + 1; // the cursor is at least as close
    } else {
        restoreCursor(nearest.lanes, store);
        start = static_cast<std::size_t>(nearest.row);
    }
    LaneParents scratch;
    std::span<const std::uint8_t> indices; // the cursor takes no checkpoints: its lanes need no origin
    for (std::size_t r = start; r < row; ++r)
        m_cursor.advance(store.recordAt(r).id, laneParents(store, r, scratch, indices));
    m_cursor.layoutRow(store.recordAt(row).id, laneParents(store, row, scratch, indices), m_cachedRow);
    m_cursorRow = row;
    return m_cachedRow;
}

} // namespace vantor::desktop
