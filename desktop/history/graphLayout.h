#pragma once

#include "desktop/history/graphRow.h"
#include "desktop/history/laneState.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

namespace vantor::desktop {

class CommitStore;
struct ParsedCommitBatch;

/** The lanes before one history row, kept so rows below it can be recomputed. */
struct LaneCheckpoint {
    std::uint64_t row = 0;
    LaneSnapshot lanes;

    friend bool operator==(const LaneCheckpoint&, const LaneCheckpoint&) = default;
};

/**
 * The line from a row up to a parent that git printed above it (skewed commit
 * dates): the parent's row draws it from its node down into `lane`, the rows
 * between pass it on, and the child's row takes it into its node. No row from
 * the parent's to the child's draws anything else in that lane.
 */
struct EarlierParentLine {
    std::uint64_t parentRow = 0;
    std::uint64_t childRow = 0;
    std::int32_t lane = 0;
    std::int32_t colour = 0; // the child's node's

    friend bool operator==(const EarlierParentLine&, const EarlierParentLine&) = default;
};

/**
 * The commit graph of every row of a CommitStore, without keeping a GraphRow
 * per row: checkpoints of the lane state, and rowLanes() recomputing any row
 * from the nearest one before it (or from the last row it computed when that
 * is closer), so scrolling row by row costs one step per row.
 *
 * The lanes of a streamed history are laid out where the stream is read: the
 * stream's thread runs extend(Stream&, batch) and hands the checkpoints it
 * returns, with the batch, to the thread that owns the layout, which appends
 * both (append() and the store's append) in stream order.
 *
 * Checkpoints are spaced by what a row's recomputation costs and what a
 * checkpoint takes: one every `minSpacing` rows while few lanes are open, and
 * further apart when many are, so neither the memory per row nor the steps
 * of one rowLanes call grow with the width of the history. A checkpoint
 * refers to each lane's id by where the store keeps it among the parent ids
 * rather than holding a copy of the id.
 *
 * A parent that git printed above its child (skewed commit dates) opens no
 * lane, which would wait for a commit that has already passed. It gets a line
 * all the same (EarlierParentLine), placed when the child is laid out, in a
 * lane the rows between leave free; rowLanes adds it to the rows it crosses.
 *
 * One thread at a time; the layout follows one store, and a store that is
 * cleared needs a reset() here.
 */
class GraphLayout {
public:
    static constexpr std::size_t minSpacing = 96;
    static constexpr std::size_t maxSpacing = 1024;

    /**
     * The stream's side of a layout: the lanes after the last row laid out,
     * that row count, the row of each id laid out so far (to tell which
     * parents were printed above their child) and the lanes the lines to those
     * parents take. Owned by the stream, used by one thread at a time.
     */
    struct Stream {
        Stream();

        LaneState lanes; // keeps its drawn rows
        std::uint64_t nextRow = 0;
        std::uint64_t rowsSinceCheckpoint = 0;
        std::uint64_t parentEnd = 0; // where the store's parent ids will end once it holds the rows laid out
        boost::unordered_flat_map<PartialSHA1, std::uint32_t, PartialSHA1Hash> printed;
        std::vector<std::uint64_t> lineLanesUntil; // per lane: one past the last row an earlier parent's line took it
    };

    /** What extend(Stream&, batch) hands to the layout: checkpoints, and lines to parents printed above. */
    struct Extension {
        std::vector<LaneCheckpoint> checkpoints;
        std::vector<EarlierParentLine> lines;
    };

    /**
     * Lays out the commits of `batch` as the rows that follow `stream`'s, and
     * returns the checkpoints taken among them and the lines to parents
     * printed above their child. Touches no layout: it runs on the stream's
     * thread.
     */
    static Extension extend(Stream& stream, const ParsedCommitBatch& batch);

    /**
     * Every row of `batch` laid out from fresh lanes, a row for each commit,
     * lines to parents printed above their child included: a page of rows
     * loaded apart from the history.
     */
    static std::vector<GraphRow> layOutAlone(const ParsedCommitBatch& batch);

    GraphLayout();

    /** Back to an empty graph: one empty checkpoint, nothing laid out, no cursor. */
    void reset();

    /** Keeps what extend(Stream&, batch) returned, in stream order. */
    void append(Extension extension);

    /** Lays out the rows of `store` that arrived since the last call, on this thread. */
    void extend(const CommitStore& store);

    /** The lane state after the rows laid out by extend(store). */
    const LaneState& laneState() const { return m_own.lanes; }

    /** Lane states before row 0 and before each checkpoint row, in row order. */
    const std::deque<LaneCheckpoint>& checkpoints() const { return m_checkpoints; }

    /** Bytes the checkpoints take. */
    std::size_t checkpointBytes() const { return m_checkpointBytes; }

    /** The lines to parents printed above their child, by the child's row. */
    const std::vector<EarlierParentLine>& earlierParentLines() const { return m_lines; }

    /**
     * The graph row of `row`, which must be laid out already. The reference
     * stays valid until the next rowLanes or reset.
     */
    const GraphRow& rowLanes(std::size_t row, const CommitStore& store);

private:
    static constexpr std::uint64_t noRow = std::numeric_limits<std::uint64_t>::max();

    /** The cursor becomes the state of a checkpoint, its lanes' ids read from the store. */
    void restoreCursor(const LaneSnapshot& lanes, const CommitStore& store);

    /** Keeps `line`, and draws it into the row cached when that row is one it crosses. */
    void appendLine(const EarlierParentLine& line);

    /** Adds the lines to parents printed above their child that cross `row` to its graph. */
    void drawLinesCrossing(std::size_t row, GraphRow& graph) const;

    std::deque<LaneCheckpoint> m_checkpoints; // a deque: growing never moves the ones kept
    std::size_t m_checkpointBytes = 0;
    std::vector<EarlierParentLine> m_lines; // in the order they were placed: by child row
    // Beside m_lines: the lowest parent row of each line and those after it,
    // so the lines crossing a row are found without reading all of them.
    std::vector<std::uint64_t> m_lowestParentRowFrom;
    Stream m_own; // extend(store)'s stream; its `printed` stays empty (the store knows)
    LaneState m_cursor;
    std::uint64_t m_cursorRow = noRow;
    GraphRow m_cachedRow;
};

} // namespace vantor::desktop
