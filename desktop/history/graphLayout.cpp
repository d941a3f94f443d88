#include "desktop/history/graphLayout.h"

#include "desktop/history/commitStore.h"

#include <cassert>

namespace vantor::desktop {

namespace {

/**
 * The parents that row `row` draws lines to: all of them, unless git printed
 * one of them earlier (the store marks such rows), which is then left out.
 */
std::span<const PartialSHA1> laneParents(const CommitStore& store, std::size_t row, std::vector<PartialSHA1>& scratch)
{
    std::span<const PartialSHA1> parents = store.parentsAt(row);
    if (!store.recordAt(row).hasEarlierParent)
        return parents;
    scratch.clear();
    for (const PartialSHA1& parent : parents) {
        auto parentRow = store.find(parent);
        if (!parentRow || *parentRow > row)
            scratch.push_back(parent);
    }
    return scratch;
}

} // namespace

GraphLayout::GraphLayout()
{
    reset();
}

void GraphLayout::reset()
{
    m_checkpoints.assign(1, LaneState {});
    m_state = LaneState {};
    m_laidOut = 0;
    m_cursor = LaneState {};
    m_cursorRow = noRow;
    m_cachedRow = GraphRow {};
}

void GraphLayout::extend(const CommitStore& store)
{
    std::vector<PartialSHA1> scratch;
    for (std::size_t row = m_laidOut; row < store.size(); ++row) {
        if (row != 0 && row % checkpointInterval == 0)
            m_checkpoints.push_back(m_state);
        m_state.advance(store.recordAt(row).id, laneParents(store, row, scratch));
    }
    m_laidOut = store.size();
}

const GraphRow& GraphLayout::rowLanes(std::size_t row, const CommitStore& store)
{
    assert(row < m_laidOut && row < store.size());
    if (row == m_cursorRow)
        return m_cachedRow;
    std::size_t start;
    if (m_cursorRow != noRow && row > m_cursorRow && row - m_cursorRow <= checkpointInterval) {
        start = static_cast<std::size_t>(m_cursorRow) + 1;
    } else {
        std::size_t k = std::min(m_checkpoints.size() - 1, row / checkpointInterval);
        m_cursor = m_checkpoints[k];
        start = k * checkpointInterval;
    }
    std::vector<PartialSHA1> scratch;
    for (std::size_t r = start; r < row; ++r)
        m_cursor.advance(store.recordAt(r).id, laneParents(store, r, scratch));
    m_cachedRow = m_cursor.layoutRow(store.recordAt(row).id, laneParents(store, row, scratch));
    m_cursorRow = row;
    return m_cachedRow;
}

} // namespace vantor::desktop
