// The history page's selection moves: jumps to commits and refs, the Navigate
// commands and their predicates, ref search, and the pager's events that keep
// the selection and the graph width right while the history streams.

#include "desktop/historyPage/historyPage.h"

#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/history/historySearch.h"
#include "glimra/common/logging.h"

#include <algorithm>

namespace vantor::desktop {

void HistoryPage::selectAndCentre(std::size_t row)
{
    if (!m_historyTable)
        return;
    m_historyTable->setSelectedRow(row);
    m_historyTable->scrollToRow(row, true);
    revealSelectedNode();
}

// A graph wider than its column must still show the selected commit's node:
// the user would otherwise see a row without a commit.
void HistoryPage::revealSelectedNode()
{
    if (!m_historyTable || !m_commitPager)
        return;
    const auto row = m_historyTable->currentRow();
    if (!row)
        return;
    if (const auto commit = m_commitPager->commitAt(*row))
        m_historyTable->revealGraphX(graphLaneCentre(commit->nodeLane), float(graphLaneWidth));
}

void HistoryPage::jumpToCommit(const std::string& revision)
{
    if (!m_commitPager || !m_historyTable)
        return;
    const std::uint64_t jump = ++m_jumpSerial;
    // A search result or a parent link names a commit the history holds by its
    // full id: git would only name it again, seconds later on a busy machine.
    if (const auto row = m_commitPager->rowOf(revision)) {
        selectAndCentre(*row);
        loadDetailForRow(*row);
        return;
    }
    m_commitPager->rowIndexFor(revision,
        [this, alive = std::weak_ptr<bool>(m_aliveFlag), jump](std::expected<std::size_t, std::error_code> row) {
            if (!alive.lock() || !m_historyTable || !row || jump != m_jumpSerial)
                return;
            selectAndCentre(*row);
            loadDetailForRow(*row);
        });
}

void HistoryPage::scrollToRef(const std::string& ref)
{
    if (!m_historyTable || !m_commitPager)
        return;
    const std::uint64_t jump = ++m_jumpSerial;
    m_commitPager->rowIndexFor(ref,
        [this, alive = std::weak_ptr<bool>(m_aliveFlag), ref, jump](std::expected<std::size_t, std::error_code> row) {
            if (!alive.lock() || !m_historyTable)
                return;
            if (!row) {
                glimra::logWarning() << "Couldn't locate commit for " << ref << ": " << row.error().message();
                return;
            }
            if (jump == m_jumpSerial) // else a jump asked later has answered or will
                selectAndCentre(*row);
        });
}

void HistoryPage::searchRefs(const std::string& query, SearchCallback done)
{
    if (query.empty() || !m_snapshot.loaded) {
        done({});
        return;
    }
    if (!pagerStreamsSnapshot()) { // no history, or that of a repository still loading
        done(vantor::desktop::searchRefs(m_snapshot, query, 25));
        return;
    }
    // The pager answers only while it lives, and the page replaces it with the repository.
    m_commitPager->searchCommitsAsync(query, 100,
        [this, query, done = std::move(done)](std::vector<SearchResult> commits) {
            std::vector<SearchResult> results = vantor::desktop::searchRefs(m_snapshot, query, 25);
            results.insert(results.end(), std::make_move_iterator(commits.begin()), std::make_move_iterator(commits.end()));
            done(std::move(results));
        });
}

void HistoryPage::goToHead()
{
    if (!m_historyTable || !m_commitPager || m_commitPager->rowCount() == 0)
        return;
    if (!m_snapshot.headHash.empty()) {
        jumpToCommit(m_snapshot.headHash);
        return;
    }
    selectAndCentre(0);
    loadDetailForRow(0); // row 0 may be selected already, its details not shown
}

void HistoryPage::goToParent()
{
    if (!m_historyTable || !m_commitPager)
        return;
    const auto row = m_historyTable->currentRow();
    if (!row)
        return;
    if (const auto id = m_commitPager->commitIdAt(*row))
        jumpToCommit(*id + "~1");
}

void HistoryPage::goToChild()
{
    if (!m_historyTable || !m_commitPager)
        return;
    const auto row = m_historyTable->currentRow();
    if (!row)
        return;
    const auto id = m_commitPager->commitIdAt(*row);
    if (!id)
        return;
    if (const auto child = m_commitPager->childRowOf(*id)) {
        selectAndCentre(*child);
        loadDetailForRow(*child);
    }
}

void HistoryPage::nextCommit()
{
    if (!canGoToNext())
        return;
    selectAndCentre(*m_historyTable->currentRow() + 1);
}

void HistoryPage::previousCommit()
{
    if (!canGoToPrevious())
        return;
    selectAndCentre(*m_historyTable->currentRow() - 1);
}

bool HistoryPage::hasSelectedCommit() const { return m_historyTable && m_historyTable->currentRow(); }

bool HistoryPage::canGoToNext() const
{
    if (!m_historyTable || !m_commitPager)
        return false;
    const auto row = m_historyTable->currentRow();
    return row && *row + 1 < m_commitPager->rowCount();
}

bool HistoryPage::canGoToPrevious() const
{
    if (!m_historyTable)
        return false;
    const auto row = m_historyTable->currentRow();
    return row && *row != 0;
}

bool HistoryPage::canGoToChild() const
{
    if (!m_historyTable || !m_commitPager)
        return false;
    const auto row = m_historyTable->currentRow();
    if (!row || *row == 0)
        return false;
    const auto id = m_commitPager->commitIdAt(*row);
    return id && m_commitPager->childRowOf(*id).has_value();
}

void HistoryPage::onPagerReset()
{
    m_pendingJump.reset();
    setHistoryFailure({}); // the history is read again
    if (!m_historyTable || !m_commitPager)
        return;
    const auto row = m_historyTable->currentRow();
    if (!row)
        return;
    m_pendingJump = m_commitPager->commitIdAt(*row);
}

void HistoryPage::onPagerIndexSettled()
{
    spawnWaitingDetailSections();
    updateGraphWidth();
    showHistoryFailure();
    if (!m_pendingJump || !m_historyTable || !m_commitPager)
        return;
    const std::string id = std::move(*m_pendingJump);
    m_pendingJump.reset();
    // Most often the commit is still listed: it is selected now, before the user can choose anything
    // in the new rows, which an answer from git could come after and undo.
    if (const auto row = m_commitPager->rowOf(id)) {
        if (m_historyTable->currentRow() != *row)
            selectAndCentre(*row);
        return;
    }
    const auto rowWhenAsked = m_historyTable->currentRow();
    m_commitPager->rowIndexFor(id,
        [this, alive = std::weak_ptr<bool>(m_aliveFlag), rowWhenAsked](std::expected<std::size_t, std::error_code> row) {
            if (!alive.lock() || !m_historyTable)
                return;
            if (m_historyTable->currentRow() != rowWhenAsked)
                return; // the user chose a row meanwhile
            if (!row) {
                // The commit is gone (the history was rewritten): its row now holds another one.
                goToHead();
                return;
            }
            if (m_historyTable->currentRow() != *row)
                selectAndCentre(*row);
        });
}

void HistoryPage::onPagerRowsChanged()
{
    // A row beyond the rows read again is no row: the table may learn of fewer rows after the pager.
    const auto current = m_historyTable ? m_historyTable->currentRow() : std::nullopt;
    if (m_historyTable && m_commitPager && (!current || *current >= m_commitPager->rowCount())) {
        if (!m_snapshot.headHash.empty()) {
            if (const auto head = m_commitPager->rowOf(m_snapshot.headHash)) {
                selectAndCentre(*head);
                loadDetailForRow(*head);
            }
        } else {
            m_historyTable->setSelectedRow(0);
        }
    } else if (const auto row = detailRow(); row && m_commitPager) {
        // Rows read again keep their places in the table, not their commits:
        // the highlighted row may hold another commit now without the
        // selection having changed. Its details follow it.
        loadDetailForRow(*row);
    }
    spawnWaitingDetailSections();
    updateGraphWidth();
    rowsChanged.emit();
}

void HistoryPage::updateGraphWidth()
{
    if (!m_historyTable || !m_commitPager)
        return;
    const auto range = m_historyTable->visibleRange();
    if (!range)
        return;
    int lanes = 1;
    for (std::size_t row = range->first; row <= range->second; ++row) {
        if (const auto count = m_commitPager->laneCountAt(row))
            lanes = std::max(lanes, *count);
    }
    const int width = graphContentWidth(lanes);
    // The column follows the widest graph shown yet, not the rows in view:
    // narrower rows scrolled or jumped to would slide every column after it.
    m_widestGraphShown = std::max(m_widestGraphShown, width);
    m_historyTable->setWidestGraphContentWidth(m_widestGraphShown);
    m_historyTable->setGraphContentWidth(width);
}

} // namespace vantor::desktop
