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

/**
 * The parents a row opens or joins lanes for, with their places among the
 * row's parents when some are left out, and the rows of those left out:
 * printed above the row.
 */
struct LaneParents {
    std::vector<PartialSHA1> kept;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint64_t> earlierRows;

    void clear()
    {
        kept.clear();
        indices.clear();
        earlierRows.clear();
    }
    void add(const PartialSHA1& parent, std::size_t index)
    {
        kept.push_back(parent);
        indices.push_back(static_cast<std::uint8_t>(index));
    }
};

/**
 * The parents that row `row` opens or joins lanes for: all of them, unless
 * git printed one of them earlier (the store marks such rows), which is then
 * left out and its row kept in `scratch.earlierRows`. `indices` is left empty
 * when all of them are given.
 */
std::span<const PartialSHA1> laneParents(const CommitStore& store, std::size_t row, LaneParents& scratch,
                                         std::span<const std::uint8_t>& indices)
{
    std::span<const PartialSHA1> parents = store.parentsAt(row);
    indices = {};
    scratch.clear();
    if (!store.recordAt(row).hasEarlierParent)
        return parents;
    for (std::size_t i = 0; i < parents.size(); ++i) {
        auto parentRow = store.find(parents[i]);
        if (!parentRow || *parentRow > row)
            scratch.add(parents[i], i);
        else
            scratch.earlierRows.push_back(*parentRow);
    }
    indices = scratch.indices;
    return scratch.kept;
}

/** The parents of `commit` that `stream` has not laid out yet go to `scratch.kept`, the rows of the others to `scratch.earlierRows`. */
std::span<const PartialSHA1> sortParents(const GraphLayout::Stream& stream, const ParsedCommit& commit, LaneParents& scratch)
{
    std::span<const PartialSHA1> parents(commit.parents.data(), std::min(commit.parents.size(), maxParents));
    scratch.clear();
    for (std::size_t i = 0; i < parents.size(); ++i) {
        if (auto printed = stream.printed.find(parents[i]); printed == stream.printed.end())
            scratch.add(parents[i], i);
        else
            scratch.earlierRows.push_back(printed->second);
    }
    return parents;
}

/** `line`'s segment in `row`, which it crosses: from the parent's node, past, or into the child's node. */
void drawLine(const EarlierParentLine& line, std::size_t row, GraphRow& graph)
{
    std::optional<std::int32_t> upper, lower;
    if (row > line.parentRow)
        upper = line.lane;
    if (row < line.childRow)
        lower = line.lane;
    graph.edges.push_back(GraphEdge {upper, lower, line.colour});
    graph.laneCount = std::max(graph.laneCount, line.lane + 1);
}

/**
 * Lays out `id` as `stream`'s next row, opening or joining lanes for
 * `parents`, and places a line up to each of `earlierRows`. With `graph`, the
 * row's graph too (without those lines).
 */
void layOutNext(GraphLayout::Stream& stream, const PartialSHA1& id, std::span<const PartialSHA1> parents,
                std::span<const std::uint64_t> earlierRows, const RowParents* origin, std::vector<EarlierParentLine>& lines,
                GraphRow* graph)
{
    std::int32_t node;
    if (graph) {
        stream.lanes.layoutRow(id, parents, *graph);
        node = graph->nodeLane;
    } else {
        node = stream.lanes.advance(id, parents, origin);
    }
    std::vector<std::uint64_t>& until = stream.lineLanesUntil;
    for (std::uint64_t parentRow : earlierRows) {
        std::int32_t lane = stream.lanes.laneForLineUp(parentRow, [&until, parentRow](std::size_t lane) {
            return lane < until.size() && until[lane] > parentRow;
        });
        if (until.size() <= std::size_t(lane))
            until.resize(std::size_t(lane) + 1, 0);
        until[std::size_t(lane)] = stream.nextRow + 1;
        lines.push_back(EarlierParentLine {parentRow, stream.nextRow, lane, stream.lanes.lanes()[std::size_t(node)].colour});
    }
    ++stream.nextRow;
    ++stream.rowsSinceCheckpoint;
}

} // namespace

GraphLayout::Stream::Stream()
{
    lanes.keepDrawnRows();
}

GraphLayout::Extension GraphLayout::extend(Stream& stream, const ParsedCommitBatch& batch)
{
    Extension laid;
    LaneParents scratch;
    for (const ParsedCommit& commit : batch.commits) {
        // The store keeps the first row of an id delivered twice; so does the layout.
        if (!stream.printed.try_emplace(commit.id, static_cast<std::uint32_t>(stream.nextRow)).second)
            continue;
        checkpointIfDue(stream, laid.checkpoints);
        std::span<const PartialSHA1> parents = sortParents(stream, commit, scratch);
        RowParents origin {CommitStore::placeParents(stream.parentEnd, parents.size()), scratch.indices};
        layOutNext(stream, commit.id, scratch.kept, scratch.earlierRows, &origin, laid.lines, nullptr);
    }
    return laid;
}

std::vector<GraphRow> GraphLayout::layOutAlone(const ParsedCommitBatch& batch)
{
    Stream stream;
    std::vector<GraphRow> rows(batch.commits.size());
    std::vector<EarlierParentLine> lines;
    LaneParents scratch;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const ParsedCommit& commit = batch.commits[row];
        stream.printed.try_emplace(commit.id, static_cast<std::uint32_t>(row));
        sortParents(stream, commit, scratch);
        layOutNext(stream, commit.id, scratch.kept, scratch.earlierRows, nullptr, lines, &rows[row]);
    }
    for (const EarlierParentLine& line : lines) {
        for (std::uint64_t row = line.parentRow; row <= line.childRow; ++row)
            drawLine(line, row, rows[row]);
    }
    return rows;
}

GraphLayout::GraphLayout()
{
    reset();
}

void GraphLayout::reset()
{
    m_checkpoints.assign(1, LaneCheckpoint {});
    m_checkpointBytes = sizeof(LaneCheckpoint);
    m_lines.clear();
    m_lowestParentRowFrom.clear();
    m_own = Stream {};
    m_cursor = LaneState {};
    m_cursorRow = noRow;
    m_cachedRow = GraphRow {};
}

void GraphLayout::append(Extension extension)
{
    for (LaneCheckpoint& checkpoint : extension.checkpoints) {
        assert(checkpoint.row > m_checkpoints.back().row);
        m_checkpointBytes += sizeof(LaneCheckpoint) + checkpoint.lanes.heapBytes();
        m_checkpoints.push_back(std::move(checkpoint));
    }
    for (const EarlierParentLine& line : extension.lines)
        appendLine(line);
}

void GraphLayout::appendLine(const EarlierParentLine& line)
{
    assert(m_lines.empty() || line.childRow >= m_lines.back().childRow);
    m_lines.push_back(line);
    m_lowestParentRowFrom.push_back(line.parentRow);
    for (std::size_t i = m_lines.size() - 1; i-- > 0 && m_lowestParentRowFrom[i] > line.parentRow;)
        m_lowestParentRowFrom[i] = line.parentRow;
    if (m_cursorRow != noRow && line.parentRow <= m_cursorRow && m_cursorRow <= line.childRow)
        drawLine(line, static_cast<std::size_t>(m_cursorRow), m_cachedRow);
}

void GraphLayout::drawLinesCrossing(std::size_t row, GraphRow& graph) const
{
    auto first = std::lower_bound(m_lines.begin(), m_lines.end(), std::uint64_t(row),
                                  [](const EarlierParentLine& line, std::uint64_t value) { return line.childRow < value; });
    for (auto i = std::size_t(first - m_lines.begin()); i < m_lines.size() && m_lowestParentRowFrom[i] <= row; ++i) {
        if (m_lines[i].parentRow <= row)
            drawLine(m_lines[i], row, graph);
    }
}

void GraphLayout::extend(const CommitStore& store)
{
    Extension laid;
    LaneParents scratch;
    std::span<const std::uint8_t> indices;
    for (std::size_t row = m_own.nextRow; row < store.size(); ++row) {
        checkpointIfDue(m_own, laid.checkpoints);
        std::span<const PartialSHA1> parents = laneParents(store, row, scratch, indices);
        RowParents origin {store.recordAt(row).firstParent, indices};
        layOutNext(m_own, store.recordAt(row).id, parents, scratch.earlierRows, &origin, laid.lines, nullptr);
    }
    append(std::move(laid));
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
    if (!m_lines.empty())
        drawLinesCrossing(row, m_cachedRow);
    m_cursorRow = row;
    return m_cachedRow;
}

} // namespace vantor::desktop
