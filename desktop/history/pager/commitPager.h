#pragma once

#include "desktop/history/commitRow.h"
#include "desktop/history/commitStore.h"
#include "desktop/history/graphLayout.h"
#include "desktop/history/parsedCommitBatch.h"
#include "desktop/history/searchResult.h"
#include "desktop/loader/refMap.h"
#include "glimra/common/connection.h"
#include "glimra/common/geometry.h"
#include "glimra/ui/virtualTableView.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace boost::asio {
class cancellation_signal;
}

namespace glimra::gfx {
class Canvas;
}

namespace vantor {
class HeapReserve;
}

namespace vantor::desktop {

class GitRepoLoader;

/**
 * The row source of the history table for one repository. It streams the
 * whole history through git into a CommitStore, lays out the graph lanes,
 * answers the table's row queries (placeholders for rows announced by the
 * total count but not indexed yet), jumps to refs and commits, searches, and
 * follows the repository when HEAD or the refs move.
 *
 * Rows are numbered in git log's default order, newest first, as a fresh
 * `git log <tip>` would print them. A row, once indexed, keeps its number
 * until the history is reset or updated.
 *
 * Everything here runs on the UI thread and takes no lock. Background work
 * (git queries on worker executors) carries a weak reference to the pager and
 * the generation it started in; its results are dropped when the pager is
 * gone or the history has been replaced since. Each background operation has
 * a cancellation signal of its own: a reset, an update that supersedes it, or
 * the pager's destruction stops the git processes still running.
 *
 * The loader is not owned; it must outlive the pager and every task it made.
 *
 * Use: construct, install the handlers and the row widget type, call
 * resetAndRestream(repo, "--all") and kickoffTotalCount(), then setView once
 * the table exists.
 */
class CommitPager : public glimra::ui::VirtualTableView::IDataSource {
public:
    using PaintRow = std::function<void(glimra::gfx::Canvas&, const glimra::ui::Rect&, std::size_t column,
                                        const CommitRow&, std::size_t row)>;
    using JumpCallback = std::function<void(std::expected<std::size_t, std::error_code>)>;
    using SearchCallback = std::function<void(std::vector<SearchResult>)>;

    CommitPager(GitRepoLoader* loader, std::function<boost::asio::any_io_executor()> nextWorkerExecutor,
                boost::asio::any_io_executor uiExecutor, std::vector<int> columnWidths, PaintRow paintRow);
    ~CommitPager() override;

    CommitPager(const CommitPager&) = delete;
    CommitPager& operator=(const CommitPager&) = delete;

    // [SECTION] The table's data source

    /** The larger of the indexed count and the total count announced. */
    std::size_t rowCount() override;
    /** A new row widget of the type given to setRowWidget; null without one. */
    std::unique_ptr<glimra::ui::Widget> createRowWidget() override;
    /** Binds an indexed row, or the placeholder of a row not indexed yet. */
    void bindRow(glimra::ui::Widget& widget, std::size_t row) override;
    /** Clears the widget's commit, so a recycled widget never shows a stale row. */
    void releaseRow(glimra::ui::Widget& widget, std::size_t row) override;

    // [SECTION] Rows

    bool isRowAvailable(std::size_t row) const;
    /** The 40 lowercase hex digits of the commit at an indexed row. */
    std::optional<std::string> commitIdAt(std::size_t row) const;
    /** The display row as bindRow builds it; empty for a placeholder row. */
    std::optional<CommitRow> commitAt(std::size_t row);
    /** The indexed row of a commit given as 40 hex digits (either case). */
    std::optional<std::size_t> rowOf(std::string_view hexId) const;
    /** The nearest row above the commit that has it as a parent. */
    std::optional<std::size_t> childRowOf(std::string_view hexId) const;
    std::optional<int> laneCountAt(std::size_t row);
    std::size_t indexedCount() const { return m_store.size(); }
    /** The repository whose history this is (empty before the first reset). */
    const std::filesystem::path& repoPath() const { return m_repoPath; }
    bool isStreamComplete() const { return m_streamComplete; }
    /** Why git stopped streaming the history (the rows before stay); empty while it streams or when it ended well. */
    std::error_code streamFailure() const { return m_streamFailure; }
    /** True while the history is being read again after HEAD or the refs moved. */
    bool isUpdating() const { return m_update != nullptr; }
    /** True while git queries of the pager are in flight (stream, refs, count, jumps, update). */
    bool hasRunningWork() const { return !m_operations.empty(); }

    // [SECTION] Search

    /** Commits matching `query` (see searchCommitStore), newest first; on the UI thread. */
    std::vector<SearchResult> searchCommits(std::string_view query, std::size_t maximum) const;
    /**
     * The same search over the rows indexed when it starts, run on a worker;
     * `done` gets the results on the UI thread, never from inside this call.
     * One search runs at a time, and only the latest request waits for it: a
     * request made meanwhile takes the place of the one waiting before it,
     * whose `done` is never called. A request for another query also stops
     * the running search, which is then not answered; the same query again
     * (the history has grown) lets it finish and be answered first, and then
     * reads only the rows indexed since. A reset or a replaced history stops
     * the running search, which is then not answered either: its rows are
     * those of the history thrown away. A reset also drops the request
     * waiting, which would read the new history before it has any rows; a
     * replaced history answers it from the new rows. Nothing is answered
     * once the pager is gone.
     */
    void searchCommitsAsync(std::string query, std::size_t maximum, SearchCallback done);
    /** True while a search of searchCommitsAsync runs on a worker. */
    bool isSearching() const { return m_runningSearch != nullptr; }

    // [SECTION] Setup

    /**
     * The table that shows the rows, or null. The pager calls its reloadData
     * (when the rows were replaced), reloadRowCount, rebindRows and
     * forEachBoundRow, reads its columns() and follows its columnsChanged
     * signal. Any type with those members works: the history table is a
     * glimra::ui::VirtualTableView.
     */
    template<typename View>
    void setView(View* view);

    /**
     * The row widget type: constructed from the column widths and the paint
     * delegate, driven through its setRowIndex, setColumnWidths and setCommit.
     * The history table uses CommitRowWidget.
     */
    template<typename RowWidget>
    void setRowWidget();

    void setResetHandler(std::function<void()> handler) { m_resetHandler = std::move(handler); }
    void setStreamCompleteHandler(std::function<void()> handler) { m_streamCompleteHandler = std::move(handler); }
    void setRowsChangedHandler(std::function<void()> handler) { m_rowsChangedHandler = std::move(handler); }
    /**
     * Called with each batch of commits of a stream that comes before any of
     * its commits is a row, and the row the first of them will take: the
     * view may hold them back with holdFirstRowsForView() while it readies
     * what they draw. It answers whether it wants the batches after it too
     * (the rows it shows first are not all in yet): those are offered as
     * they come, even once earlier rows are shown, and may be held likewise.
     */
    void setFirstCommitsHandler(std::function<bool(std::span<const ParsedCommit>, std::size_t)> handler)
    {
        m_firstCommitsHandler = std::move(handler);
    }
    /**
     * Called as the ref labels come while the first commits wait for them,
     * with each waiting batch and the row the first of them will take: the
     * view may hold them back a little longer (holdFirstRowsForView()) while
     * it readies what their badges draw.
     */
    void setFirstCommitLabelsHandler(std::function<void(std::span<const ParsedCommit>, std::size_t)> handler)
    {
        m_firstCommitLabelsHandler = std::move(handler);
    }
    /** The labels the rows show for `id`, else null: none, or none known yet. */
    const CommitRefs* refsOf(const PartialSHA1& id) const
    {
        const auto found = m_refs.find(id);
        return found == m_refs.end() ? nullptr : &found->second;
    }
    /**
     * Called with (shown, indexed) when a commit that a jump answered with a
     * row of a jump page has been indexed at another row: the table should
     * move its selection there. git counts a commit's row quickly only as the
     * commits not reachable from it, which differs from its row in the history
     * when branches interleave.
     */
    /**
     * Something every background task keeps alive until it has ended, beyond
     * the pager's own life: the owner of the loader passes it here, so that a
     * task still unwinding on a worker after the pager is gone never outlives
     * the loader it runs in.
     */
    void setTaskKeepAlive(std::shared_ptr<const void> keepAlive) { m_taskKeepAlive = std::move(keepAlive); }
    void setJumpMovedHandler(std::function<void(std::size_t, std::size_t)> handler)
    {
        m_jumpMovedHandler = std::move(handler);
    }
    /**
     * How long the first rows of a stream may wait for their ref labels. The
     * default is brief: labels that are slow to come are painted once they arrive.
     */
    void setFirstRowsLabelWait(std::chrono::milliseconds wait) { m_firstRowsLabelWait = wait; }
    /**
     * The first rows of the stream running, while they are held back for
     * their ref labels, or have not come yet, also wait for
     * releaseFirstRowsForView(), at most `most` from now: the view readies
     * what they draw meanwhile (glyphs no thread has rendered yet). So may
     * a batch the first-commits handler is being offered. Rows already
     * appended, or on their way, are not held.
     */
    void holdFirstRowsForView(std::chrono::milliseconds most);
    void releaseFirstRowsForView();

    // [SECTION] Streaming

    /**
     * Throws the history away and streams it again from `tip` ("--all" for
     * every ref): the table empties at once and fills batch by batch. Stops
     * the git runs of the old history and loads the ref labels beside it.
     */
    void resetAndRestream(std::filesystem::path repo, std::string tip);
    /** Loads the ref labels again and checks that the history still matches the refs. */
    void reloadRefMap();
    /** Asks git for the number of commits, so the table can announce every row early. */
    void kickoffTotalCount();

    // [SECTION] Jumps

    /**
     * The row of a ref or commit, answered once on the UI thread, never from
     * inside this call: the row where the history holds the commit. While the
     * history is still streaming and has not reached the commit, the answer
     * does not wait for it: git lists the 200 commits from it, shown at once
     * as a jump page. Once git has counted the history, the page's row is the
     * commits not reachable from the target (the answer); before that, the
     * page floats right behind the indexed rows (the answer is its row then)
     * until the count places it. Whenever the page moves, and when the stream
     * finally indexes the commit at another row, the jump-moved handler says
     * where. While the history is being replaced after
     * an update, the answer waits for the new rows. GitError::refNotFound when
     * the ref names no commit or the commit is not in the history; nothing at
     * all when the history is reset first or the pager is destroyed.
     */
    void rowIndexFor(std::string ref, JumpCallback callback);

    /**
     * Rows of jump pages: the commits from a jump's target, laid out from
     * fresh lanes. A floating page was placed before git had counted the
     * history: its row is not known yet, so it stays right behind the indexed
     * rows until the count places it or the stream reaches its commit.
     */
    struct JumpPage {
        std::size_t firstRow = 0;
        ParsedCommitBatch batch;
        std::vector<GraphRow> lanes; // one per commit of `batch`
        bool floating = false;
        std::optional<std::size_t> reachable; // commits reachable from the target, itself included
    };

    // [SECTION] Updates

    /**
     * HEAD moved from `oldHead` to `newHead` (40 hex digits each). When the
     * new HEAD is indexed, only the refs are reloaded (and the history read
     * again if the old HEAD is no longer referenced). Otherwise the history
     * is read again in the background while the table keeps its rows, and
     * replaced in one step when complete; the rows then equal a fresh stream.
     */
    void updateFrom(std::string oldHead, std::string newHead);

private:
    class RowWidgets;
    template<typename RowWidget>
    class RowWidgetsOf;
    class TableLink;
    template<typename View>
    class TableLinkTo;
    struct Operation;
    struct PendingJump;
    struct SearchRequest;
    struct RunningSearch;
    struct SearchedRows;
    struct JumpPending;
    struct Update;
    struct TipCheck;

    // Background operations: each has its own cancellation signal.
    enum class Lifetime { History, Jump }; // a Jump operation lives across history updates
    template<typename Task, typename Handler>
    std::uint64_t spawn(Task task, Handler handler, Lifetime lifetime = Lifetime::History);
    void cancelOperations(std::optional<Lifetime> only = std::nullopt);
    void cancelOperation(std::uint64_t id);
    template<typename... Things>
    void disposeOnWorker(Things&&... things);
    bool isCurrent(std::uint64_t generation) const { return generation == m_generation; }

    CommitRow materializeIndexedRow(std::size_t row);
    CommitRow materializePageRow(const ParsedCommit& commit, const GraphRow& lanes) const;
    /** The page commit shown at a row the store does not hold, if any. */
    std::optional<std::pair<const ParsedCommit*, const GraphRow*>> findPageRow(std::size_t row) const;
    void labelRow(CommitRow& commit, const PartialSHA1& id) const;
    void startWaitingSearch();
    void stopRunningSearch();
    void onSearchDone(std::shared_ptr<RunningSearch> search, std::vector<SearchResult> results);
    void syncColumnWidths();

    void startStream(const std::string& ref);
    void startRefMapLoad();
    /** The ref labels beside the stream's start, and how long the first rows may wait for them. */
    void startRefLabelsLoad();
    void onRefLabelsLoaded(std::exception_ptr error, std::expected<RefMap, std::error_code> result,
                           std::uint64_t generation);
    /** Hands the commits waiting to be the first rows to the labels handler; false when it destroyed the pager. */
    bool handFirstCommitsTheirLabels();
    /** The first rows wait no longer: they are appended. */
    void releaseFirstRows();
    /** The first rows are appended once neither the labels nor the view hold them. */
    void releaseFirstRowsWhenReady();
    /** Stops the time that ends the view's hold of the first rows, if it runs. */
    void stopFirstRowsViewWait();
    void appendBatch(ParsedCommitBatch batch, GraphLayout::Extension lanes);
    /** Appends queued commits for a slice's time, once per turn of the UI thread; the rest in slices posted after. */
    void appendQueued();
    /** Queues the next slice of appending behind the work posted so far, unless one is queued. */
    void postAppendSlice();
    void requestSpareBlocks();
    /** Has a worker write heap for the UI thread's allocations of the rows to come, while the history streams. */
    void reserveHeapAhead();
    void startQueriesWaitingForFirstRows();
    void postRowCountRefresh();
    void onStreamFinished(std::exception_ptr error, std::expected<void, std::error_code> result, std::uint64_t generation);
    void onStreamComplete(std::error_code error);
    void onRefMapLoaded(std::exception_ptr error, std::expected<RefMap, std::error_code> result, std::uint64_t generation);
    /** New labels, and the checks of the history against the refs they tell. */
    void applyRefMap(RefMap refs);
    /** Rebinds the rows on screen whose labels differ between `before` and the refs now. */
    void rebindRowsWhoseLabelsChanged(const RefMap& before);
    void onTotalCountLoaded(std::exception_ptr error, std::expected<std::size_t, std::error_code> result,
                            std::uint64_t generation);
    void setTotalCount(std::size_t count);
    /** Checks the history against the refs now and `previous`, in steps: reads it again if the refs moved. */
    void checkRefTips(const RefMap& previous);
    /** Looks up the next tips of `check`, and posts the rest of it behind the work queued. */
    void continueTipCheck(const std::shared_ptr<TipCheck>& check);
    /** After the lookups: reads the history again for the tips it lacks, unless git never reached them. */
    void readAgainForMissingTips(const std::vector<PartialSHA1>& missing);

    void onRefResolved(std::exception_ptr error, std::expected<std::string, std::error_code> result, std::string ref,
                       JumpCallback callback);
    /** Logs that the complete history lacks the commit `ref` resolved to, and tells the caller so. */
    void answerNotInHistory(const std::string& ref, const std::string& resolved, const JumpCallback& callback);
    void jumpBeyondIndexedRows(PartialSHA1 id, std::string ref, std::string resolved, JumpCallback callback);
    void onJumpRowIndex(std::exception_ptr error, std::expected<std::size_t, std::error_code> result,
                        std::uint64_t generation, const std::shared_ptr<JumpPending>& pending);
    void onJumpPage(std::exception_ptr error, std::expected<ParsedCommitBatch, std::error_code> result,
                    std::uint64_t generation, const std::shared_ptr<JumpPending>& pending);
    void installJumpPage(JumpPending& pending);
    void onJumpReachable(std::exception_ptr error, std::expected<std::size_t, std::error_code> result,
                         std::uint64_t generation, const std::shared_ptr<JumpPending>& pending);
    void onFloatingJumpPage(std::expected<ParsedCommitBatch, std::error_code> page, const std::shared_ptr<JumpPending>& pending);
    void installFloatingJumpPage(JumpPending& pending, ParsedCommitBatch batch);
    /** Keeps floating pages behind the indexed rows and places them once the history is counted. */
    void moveFloatingPages();
    /** A floating page's row once git has counted the history: the commits not reachable from its target. */
    std::optional<std::size_t> countedRowOf(const JumpPage& page) const;
    void dropFloatingPages();
    void answerPendingJumps();
    void failPendingJumps();

    void startSplice(std::string oldHead, std::string newHead);
    static boost::asio::awaitable<std::expected<std::string, std::error_code>>
    spliceHistory(GitRepoLoader* loader, std::filesystem::path repo, std::string oldHead, std::string newHead,
                  std::shared_ptr<Update> update);
    void onSpliceFinished(std::exception_ptr error, std::expected<std::string, std::error_code> result,
                          std::shared_ptr<Update> update);
    void requestUpdate(std::string reason);
    void onUpdateFinished(std::exception_ptr error, std::expected<bool, std::error_code> result,
                          std::shared_ptr<Update> update);
    void replaceHistory(Update& update);

    GitRepoLoader* m_loader;
    std::function<boost::asio::any_io_executor()> m_nextWorkerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    std::vector<int> m_columnWidths;
    PaintRow m_paintRow;
    std::unique_ptr<RowWidgets> m_rowWidgets;
    GraphLayout m_graph;
    std::unique_ptr<TableLink> m_view;
    glimra::ui::ScopedConnection m_columnsConnection;
    std::function<void()> m_resetHandler;
    std::function<void()> m_streamCompleteHandler;
    std::function<void()> m_rowsChangedHandler;
    std::function<bool(std::span<const ParsedCommit>, std::size_t)> m_firstCommitsHandler;
    std::function<void(std::span<const ParsedCommit>, std::size_t)> m_firstCommitLabelsHandler;
    std::function<void(std::size_t, std::size_t)> m_jumpMovedHandler;

    std::filesystem::path m_repoPath;
    std::string m_tip = "HEAD";
    CommitStore m_store;
    std::size_t m_totalCount = 0;
    std::optional<std::size_t> m_pendingTotal; // arrived before the first batch
    bool m_firstBatchApplied = false;
    bool m_offerBatches = true;   // the first-commits handler wants the next batch
    bool m_offeringBatch = false; // it is being offered one: it may hold it
    bool m_streamComplete = false;
    std::error_code m_streamFailure;
    bool m_rowsChangedPosted = false;
    struct QueuedBatch {
        ParsedCommitBatch batch;
        std::size_t next = 0; // the first commit not appended yet
    };
    std::deque<QueuedBatch> m_appendQueue;           // streamed, not yet appended
    bool m_appendPosted = false;                      // a slice of appending is queued on the UI executor
    bool m_appendSliceTaken = false;                  // since the UI thread last turned to its queue
    std::optional<std::error_code> m_deferredCompletion; // the stream ended while commits still wait
    bool m_sparesRequested = false;                   // a worker is making the store's next blocks
    std::size_t m_heapReservedUntil = 0;              // the rows the heap written ahead of them reaches
    std::shared_ptr<HeapReserve> m_heapReserve;       // the last one: its highest block keeps the others in the heap
    bool m_refMapAfterFirstRows = false;              // start the ref map load with the first rows
    bool m_holdFirstRows = false;                     // the first rows wait for the ref labels, briefly
    bool m_firstRowsWaitForLabels = false;            // of that hold: the labels are not in yet
    bool m_firstRowsWaitForView = false;              // of that hold: the view readies what they draw
    std::optional<std::uint64_t> m_firstRowsWait;     // the operation that ends the wait for the labels
    std::optional<std::uint64_t> m_firstRowsViewWait; // the operation that ends the wait for the view
    std::uint64_t m_firstRowsViewHolds = 0;           // the view's holds so far: a time ends only its own
    std::chrono::milliseconds m_firstRowsLabelWait {50}; // from the start of the stream
    bool m_countAfterFirstRows = false;               // start the total count with the first rows
    RefMap m_refs;             // the labels of the rows; the ref labels until the ref map is in
    bool m_refsLoaded = false; // m_refs is a ref map loaded since the last reset
    std::shared_ptr<TipCheck> m_tipCheck; // of the ref map applied last, while it runs
    std::vector<JumpPage> m_pages; // in the order jumps installed them; dropped when the rows are replaced

    std::uint64_t m_generation = 0; // raised when the history is reset or replaced
    std::uint64_t m_resets = 0;     // raised by resets only; jumps live across updates
    std::shared_ptr<bool> m_alive;
    std::shared_ptr<const void> m_taskKeepAlive;
    std::map<std::uint64_t, Operation> m_operations; // running, by id
    std::uint64_t m_nextOperation = 0;

    std::optional<PartialSHA1> m_pendingOldHead; // checked against the next ref map
    std::vector<PendingJump> m_pendingJumps;     // wait for their commit to be indexed
    std::shared_ptr<Update> m_update;            // the history being read again or spliced, if any
    std::shared_ptr<RunningSearch> m_runningSearch;  // on a worker, if any
    std::unique_ptr<SearchRequest> m_waitingSearch; // starts when the running one has ended
    std::unique_ptr<SearchedRows> m_searchedRows;   // what the last whole search read

    // Ref tips that git log did not reach even when asked again (a repository
    // with missing objects): they no longer make the history be read again.
    boost::unordered_flat_set<PartialSHA1, PartialSHA1Hash> m_retriedTips;
    boost::unordered_flat_set<PartialSHA1, PartialSHA1Hash> m_unreachableTips;
};

// [SECTION] Template members

class CommitPager::RowWidgets {
public:
    virtual ~RowWidgets() = default;
    virtual std::unique_ptr<glimra::ui::Widget> create(const std::vector<int>& widths, const PaintRow& paint) = 0;
    virtual void setRowIndex(glimra::ui::Widget& widget, std::size_t row) = 0;
    virtual void setColumnWidths(glimra::ui::Widget& widget, std::vector<int> widths) = 0;
    virtual void setCommit(glimra::ui::Widget& widget, std::optional<CommitRow> commit) = 0;
};

template<typename RowWidget>
class CommitPager::RowWidgetsOf final : public CommitPager::RowWidgets {
public:
    std::unique_ptr<glimra::ui::Widget> create(const std::vector<int>& widths, const PaintRow& paint) override
    {
        return std::make_unique<RowWidget>(widths, paint);
    }
    // The table only ever hands back widgets that create() made.
    void setRowIndex(glimra::ui::Widget& widget, std::size_t row) override { static_cast<RowWidget&>(widget).setRowIndex(row); }
    void setColumnWidths(glimra::ui::Widget& widget, std::vector<int> widths) override
    {
        static_cast<RowWidget&>(widget).setColumnWidths(std::move(widths));
    }
    void setCommit(glimra::ui::Widget& widget, std::optional<CommitRow> commit) override
    {
        static_cast<RowWidget&>(widget).setCommit(std::move(commit));
    }
};

template<typename RowWidget>
void CommitPager::setRowWidget()
{
    m_rowWidgets = std::make_unique<RowWidgetsOf<RowWidget>>();
}

class CommitPager::TableLink {
public:
    virtual ~TableLink() = default;
    virtual void relayout() = 0;
    virtual void reloadRowCount() = 0;
    virtual void rebindRows(std::size_t first, std::size_t last) = 0;
    virtual void forEachBoundRow(std::function<void(std::size_t, glimra::ui::Widget&)> visit) = 0;
    virtual std::vector<int> columnWidths() = 0;
};

template<typename View>
class CommitPager::TableLinkTo final : public CommitPager::TableLink {
public:
    explicit TableLinkTo(View* view)
        : m_view(view)
    {
    }
    void relayout() override { m_view->reloadData(); }
    void reloadRowCount() override { m_view->reloadRowCount(); }
    void rebindRows(std::size_t first, std::size_t last) override { m_view->rebindRows(first, last); }
    void forEachBoundRow(std::function<void(std::size_t, glimra::ui::Widget&)> visit) override
    {
        // The view may hand out its widgets by pointer or by reference.
        m_view->forEachBoundRow([&visit](std::size_t row, auto&& widget) {
            if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(widget)>>)
                visit(row, *widget);
            else
                visit(row, widget);
        });
    }
    std::vector<int> columnWidths() override
    {
        std::vector<int> widths;
        for (const auto& column : m_view->columns())
            widths.push_back(column.width);
        return widths;
    }

private:
    View* m_view;
};

template<typename View>
void CommitPager::setView(View* view)
{
    m_columnsConnection = glimra::ui::Connection();
    if (!view) {
        m_view.reset();
        return;
    }
    m_view = std::make_unique<TableLinkTo<View>>(view);
    m_columnsConnection = view->columnsChanged.connect([this] { syncColumnWidths(); });
}

} // namespace vantor::desktop
