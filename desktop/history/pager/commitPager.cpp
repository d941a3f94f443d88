/*
 * Serves the rows of a commit table from two sources: the store of indexed commits, which covers
 * rows from 0 up, and jump pages, each covering a run of rows from its firstRow. Lookups by row
 * ask the store first and the pages second. Searches scan a snapshot of the store on a worker and
 * post their results to the UI executor, with one running and at most one waiting. Completions
 * hold a weak reference to m_alive and do nothing once the pager is gone. Other operations are
 * stopped by signals emitted on their own executors.
 */
#include "desktop/history/pager/commitPager.h"

#include "common/dateFormat.h"
#include "common/textHelpers.h"
#include "desktop/history/commitIdText.h"
#include "desktop/history/historySearch.h"
#include "desktop/history/pager/commitPagerInternals.h"
#include "glimra/common/logging.h"
#include "glimra/ui/widget.h"

namespace vantor::desktop {

namespace asio = boost::asio;

// Callbacks test whether m_alive still exists, not the bool in it, so the pager must stay its only
// lasting owner.
CommitPager::CommitPager(GitRepoLoader* loader, std::function<asio::any_io_executor()> nextWorkerExecutor,
                         asio::any_io_executor uiExecutor, std::vector<int> columnWidths, PaintRow paintRow)
    : m_loader(loader)
    , m_nextWorkerExecutor(std::move(nextWorkerExecutor))
    , m_uiExecutor(std::move(uiExecutor))
    , m_columnWidths(std::move(columnWidths))
    , m_paintRow(std::move(paintRow))
    , m_alive(std::make_shared<bool>(true))
{
}

CommitPager::~CommitPager()
{
    // Completions still queued find the flag gone and do nothing.
    cancelOperations();
    stopRunningSearch();
}

namespace {

// A signal is emitted on the executor of the task it stops, never from the UI thread.
void stop(const asio::any_io_executor& executor, std::shared_ptr<asio::cancellation_signal> signal)
{
    // The handler shares ownership of the signal, which therefore outlives the map entry that
    // callers erase right after this.
    asio::post(executor, [signal = std::move(signal)] { signal->emit(asio::cancellation_type::terminal); });
}

} // namespace

// Stops the operations of one lifetime, or all of them when `only` is empty. Entries go at once,
// without waiting for the tasks to end.
void CommitPager::cancelOperations(std::optional<Lifetime> only)
{
    for (auto it = m_operations.begin(); it != m_operations.end();) {
        if (only && it->second.lifetime != *only) {
            ++it;
            continue;
        }
        stop(it->second.executor, it->second.signal);
        it = m_operations.erase(it);
    }
}

void CommitPager::cancelOperation(std::uint64_t id)
{
    if (auto it = m_operations.find(id); it != m_operations.end()) {
        stop(it->second.executor, it->second.signal);
        m_operations.erase(it);
    }
}

// [SECTION] The table's data source

std::size_t CommitPager::rowCount()
{
    // The table must reach the last row of a floating page, however few rows are indexed: with 500
    // rows stored, a total of 0 and a floating page of 200 commits from row 9000, the count is
    // 9200.
    std::size_t rows = std::max(m_store.size(), m_totalCount);
    for (const JumpPage& page : m_pages) {
        if (page.floating)
            rows = std::max(rows, page.firstRow + page.batch.commits.size());
    }
    return rows;
}

std::unique_ptr<glimra::ui::Widget> CommitPager::createRowWidget()
{
    if (!m_rowWidgets)
        return nullptr;
    return m_rowWidgets->create(m_columnWidths, m_paintRow);
}

void CommitPager::bindRow(glimra::ui::Widget& widget, std::size_t row)
{
    if (!m_rowWidgets)
        return;
    m_rowWidgets->setRowIndex(widget, row);
    m_rowWidgets->setColumnWidths(widget, m_columnWidths);
    // A row that neither source holds binds as nullopt, the same value releaseRow sets.
    m_rowWidgets->setCommit(widget, commitAt(row));
}

void CommitPager::releaseRow(glimra::ui::Widget& widget, std::size_t)
{
    if (m_rowWidgets)
        m_rowWidgets->setCommit(widget, std::nullopt);
}

// [SECTION] Rows

bool CommitPager::isRowAvailable(std::size_t row) const
{
    return row < m_store.size() || findPageRow(row);
}

std::optional<std::string> CommitPager::commitIdAt(std::size_t row) const
{
    if (row < m_store.size())
        return commitIdText(m_store.recordAt(row).id);
    if (auto page = findPageRow(row))
        return commitIdText(page->first->id);
    return std::nullopt;
}

std::optional<CommitRow> CommitPager::commitAt(std::size_t row)
{
    // The store wins where a page covers the same row.
    if (row < m_store.size())
        return materializeIndexedRow(row);
    if (auto page = findPageRow(row))
        return materializePageRow(*page->first, *page->second);
    return std::nullopt;
}

// The pointers lead into m_pages and hold only while that is unchanged. Testing row >= firstRow
// first keeps the unsigned subtraction from wrapping: a page of 3 commits from row 1000 answers
// 1002 with index 2 and refuses 1003. `lanes` must have an entry for each commit, as one index
// serves both.
std::optional<std::pair<const ParsedCommit*, const GraphRow*>> CommitPager::findPageRow(std::size_t row) const
{
    for (const JumpPage& page : m_pages) {
        if (row >= page.firstRow && row - page.firstRow < page.batch.commits.size())
            return std::pair(&page.batch.commits[row - page.firstRow], &page.lanes[row - page.firstRow]);
    }
    return std::nullopt;
}

CommitRow CommitPager::materializePageRow(const ParsedCommit& page, const GraphRow& lanes) const
{
    CommitRow commit;
    writeCommitIdText(page.id, commit.id.data());
    commit.author = std::string(page.author);
    commit.date = formatCommitDate(page.authorTime, 0);
    commit.subject = std::string(page.subject);
    commit.initials = authorInitials(page.author);
    commit.isMerge = page.parents.size() > 1;
    commit.nodeLane = lanes.nodeLane;
    commit.laneCount = lanes.laneCount;
    commit.colour = lanes.colour;
    commit.edges = lanes.edges;
    labelRow(commit, page.id);
    return commit;
}

// A commit without refs keeps the label fields it came with.
void CommitPager::labelRow(CommitRow& commit, const PartialSHA1& id) const
{
    if (auto refs = m_refs.find(id); refs != m_refs.end()) {
        commit.branches = refs->second.branches;
        commit.remotes = refs->second.remoteBranches;
        commit.tags = refs->second.tags;
    }
}

// The counterpart of materializePageRow for stored rows: the lanes are asked of m_graph by row,
// where a page carries its own. A field added to one must be filled in the other too, or rows will
// differ by source.
CommitRow CommitPager::materializeIndexedRow(std::size_t row)
{
    const CommitRecord& record = m_store.recordAt(row);
    std::string_view author = m_store.authorAt(row);
    CommitRow commit;
    writeCommitIdText(record.id, commit.id.data());
    commit.author = std::string(author);
    commit.date = formatCommitDate(record.authorTime, 0);
    commit.subject = std::string(m_store.subjectAt(row));
    commit.initials = authorInitials(author);
    commit.isMerge = record.isMerge;
    const GraphRow& graph = m_graph.rowLanes(row, m_store);
    commit.nodeLane = graph.nodeLane;
    commit.laneCount = graph.laneCount;
    commit.colour = graph.colour;
    commit.edges = graph.edges;
    labelRow(commit, record.id);
    return commit;
}

// Looks only in the store: a commit that is so far only on a jump page gives nullopt, as does text
// that does not parse as an id.
std::optional<std::size_t> CommitPager::rowOf(std::string_view hexId) const
{
    auto id = parsePartialSHA1(hexId);
    if (!id)
        return std::nullopt;
    return m_store.find(*id);
}

std::optional<std::size_t> CommitPager::childRowOf(std::string_view hexId) const
{
    auto id = parsePartialSHA1(hexId);
    if (!id)
        return std::nullopt;
    auto row = m_store.find(*id);
    if (!row)
        return std::nullopt;
    // Nearest first: a child is usually a few rows up.
    for (std::size_t r = *row; r-- > 0;) {
        for (const PartialSHA1& parent : m_store.parentsAt(r)) {
            if (parent == *id)
                return r;
        }
    }
    return std::nullopt;
}

std::optional<int> CommitPager::laneCountAt(std::size_t row)
{
    if (row < m_store.size())
        return m_graph.rowLanes(row, m_store).laneCount;
    if (auto page = findPageRow(row))
        return page->second->laneCount;
    return std::nullopt;
}

// [SECTION] Search

std::vector<SearchResult> CommitPager::searchCommits(std::string_view query, std::size_t maximum) const
{
    return searchCommitStore(m_store, query, maximum);
}

// A new request replaces the one waiting, whose callback is then never called; nor is that of a
// search stopped here. Callers must not count on one answer per request. A running search for the
// same text goes on and delivers, and the new request follows it.
void CommitPager::searchCommitsAsync(std::string query, std::size_t maximum, SearchCallback done)
{
    // Typing and the growing history ask again and again: a worker scans at
    // most once at a time, and a scan for text the user has replaced ends early.
    if (m_runningSearch && m_runningSearch->request.query != query)
        m_runningSearch->stop.request_stop();
    m_waitingSearch = std::make_unique<SearchRequest>(SearchRequest {std::move(query), maximum, std::move(done)});
    if (!m_runningSearch)
        startWaitingSearch();
}

// Needs a waiting request and no running search.
void CommitPager::startWaitingSearch()
{
    auto search = std::make_shared<RunningSearch>();
    search->request = std::move(*m_waitingSearch);
    m_waitingSearch.reset();
    search->generation = m_generation;
    // The history only grows between two resets: the same query again reads
    // just the rows indexed since, after the matches found before them.
    if (m_searchedRows && m_searchedRows->generation == m_generation && m_searchedRows->query == search->request.query
        && m_searchedRows->maximum == search->request.maximum) {
        search->firstRow = m_searchedRows->rows;
        search->earlier = m_searchedRows->results;
    }
    m_runningSearch = search;
    // The snapshot is taken here, before the post, so the worker does not read m_store while it
    // grows.
    asio::post(m_nextWorkerExecutor(), [this, rows = m_store.snapshot(), search, ui = m_uiExecutor,
                                        alive = std::weak_ptr<bool>(m_alive)] {
        const SearchRequest& request = search->request;
        std::vector<SearchResult> results = search->earlier;
        if (results.size() < request.maximum) {
            std::vector<SearchResult> later = searchCommitStore(rows, request.query, request.maximum - results.size(),
                                                                search->firstRow, search->stop.get_token());
            results.insert(results.end(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
        }
        // Written before the post below, which hands the search object over to the UI executor;
        // onSearchDone records it as the point to resume from.
        search->rows = rows.size();
        // The check for m_alive and the pager's destruction must happen on the same thread, or the
        // pager could go between the check and the call.
        asio::post(ui, [this, alive, search, results = std::move(results)]() mutable {
            if (!alive.expired())
                onSearchDone(std::move(search), std::move(results));
        });
    });
}

// Only asks the scan to stop: m_runningSearch stays set until onSearchDone arrives.
void CommitPager::stopRunningSearch()
{
    if (m_runningSearch)
        m_runningSearch->stop.request_stop();
}

void CommitPager::onSearchDone(std::shared_ptr<RunningSearch> search, std::vector<SearchResult> results)
{
    // Cleared before the callback runs, which may itself ask for a search and start it at once;
    // hence the test of m_runningSearch at the end. The callback may also destroy the pager, so
    // the local `alive` is checked before members are used again.
    m_runningSearch.reset();
    std::weak_ptr<bool> alive = m_alive;
    // Rows of a history thrown away since would point at other commits.
    if (!search->stop.stop_requested() && isCurrent(search->generation)) {
        // Stores a copy of the results, since the callback below takes the originals. A stopped
        // scan may be incomplete and never gets here.
        m_searchedRows = std::make_unique<SearchedRows>(SearchedRows {search->request.query, search->request.maximum,
                                                                      search->generation, search->rows, results});
        if (search->request.done)
            search->request.done(std::move(results));
    }
    if (!alive.expired() && m_waitingSearch && !m_runningSearch)
        startWaitingSearch();
}

// [SECTION] Setup

void CommitPager::syncColumnWidths()
{
    if (!m_view)
        return;
    // Kept even when there are no row widgets yet, because createRowWidget and bindRow pass these
    // widths on later. Rows bound now are not bound again for this, so they are updated below.
    m_columnWidths = m_view->columnWidths();
    if (!m_rowWidgets)
        return;
    m_view->forEachBoundRow([this](std::size_t, glimra::ui::Widget& widget) {
        m_rowWidgets->setColumnWidths(widget, m_columnWidths);
    });
}

} // namespace vantor::desktop
