// CommitPager: streaming the history, the total count, the ref labels, and
// reading the history again when HEAD or the refs move.

#include "desktop/history/pager/commitPager.h"

#include "common/heapReserve.h"
#include "desktop/history/commitIdText.h"
#include "desktop/history/pager/commitPagerInternals.h"
#include "glimra/common/logging.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <stdexcept>

namespace vantor::desktop {

namespace asio = boost::asio;

namespace {

/** Streams the history into the sink, then says whether it equals `unchanged()`'s rows. */
asio::awaitable<std::expected<bool, std::error_code>> streamAndCompare(GitRepoLoader* loader, std::filesystem::path repo,
                                                                       std::string tip,
                                                                       std::function<void(ParsedCommitBatch)> sink,
                                                                       std::function<bool()> unchanged)
{
    std::vector<std::string> nothingExcluded; // named: g++ 12 mishandles temporaries across an await
    auto streamed = co_await loader->streamCommits(std::move(repo), std::move(tip), 0, std::move(sink),
                                                   std::move(nothingExcluded));
    if (!streamed)
        co_return std::unexpected(streamed.error());
    co_return unchanged();
}

bool sameRows(const CommitStore& store, const CommitStore::Snapshot& rows)
{
    if (store.size() != rows.size())
        return false;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (!(store.recordAt(row).id == rows.recordAt(row).id))
            return false;
    }
    return true;
}

/** A map of no refs, for a side that has none: a temporary would copy the other side's names. */
const RefMap& noRefs()
{
    static const RefMap none;
    return none;
}

} // namespace

// [SECTION] Full reset and the stream

void CommitPager::resetAndRestream(std::filesystem::path repo, std::string tip)
{
    glimra::logInfo() << "commitPager: full reset (tip=" << tip << ", discarding " << m_store.size()
                      << " indexed commits) for " << repo;
    if (m_resetHandler)
        m_resetHandler();
    cancelOperations();
    stopRunningSearch();
    m_waitingSearch.reset(); // asked of the history thrown away: the new one is still empty
    ++m_generation;
    ++m_resets;
    m_repoPath = std::move(repo);
    m_tip = std::move(tip);
    disposeOnWorker(std::exchange(m_store, CommitStore()), std::exchange(m_appendQueue, {}));
    m_appendPosted = false;
    m_heapReservedUntil = 0;
    m_countAfterFirstRows = false;
    m_deferredCompletion.reset();
    m_firstBatchApplied = false;
    m_offerBatches = true;
    m_streamComplete = false;
    m_streamFailure.clear();
    m_pendingTotal.reset();
    m_totalCount = 0;
    m_refs.clear();
    m_tipCheck.reset();
    m_refsLoaded = false;
    m_pages.clear();
    disposeOnWorker(std::exchange(m_graph, GraphLayout()));
    m_rowsChangedPosted = false;
    m_pendingOldHead.reset();
    m_pendingJumps.clear(); // their callbacks are never called
    m_update.reset();
    m_retriedTips.clear();
    m_unreachableTips.clear();
    if (m_view)
        m_view->relayout();
    requestSpareBlocks();
    startStream(m_tip);
    // The ref map and the count wait for the first rows: git peeling every
    // tag beside git log's start delays those rows by a fifth on a history
    // with thousands of refs, and the count is a second walk of it. The ref
    // names alone cost git little: they come beside the stream, so that the
    // first rows are painted with their badges.
    m_refMapAfterFirstRows = true;
    startRefLabelsLoad();
}

namespace {

asio::awaitable<std::expected<void, std::error_code>> waitFor(std::chrono::milliseconds duration)
{
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
    co_return std::expected<void, std::error_code>();
}

} // namespace

void CommitPager::startRefLabelsLoad()
{
    std::uint64_t generation = m_generation;
    m_holdFirstRows = true;
    m_firstRowsWaitForLabels = true;
    m_firstRowsWaitForView = false;
    m_firstRowsViewWait.reset(); // the reset stopped it
    spawn(m_loader->loadRefLabels(m_repoPath),
          [this, generation](std::exception_ptr error, std::expected<RefMap, std::error_code> result) {
              onRefLabelsLoaded(error, std::move(result), generation);
          });
    m_firstRowsWait = spawn(waitFor(m_firstRowsLabelWait),
                            [this, generation](std::exception_ptr error, std::expected<void, std::error_code>) {
                                if (!error && isCurrent(generation)) {
                                    m_firstRowsWait.reset();
                                    m_firstRowsWaitForLabels = false;
                                    releaseFirstRowsWhenReady();
                                }
                            });
}

void CommitPager::onRefLabelsLoaded(std::exception_ptr error, std::expected<RefMap, std::error_code> result,
                                    std::uint64_t generation)
{
    if (!isCurrent(generation))
        return;
    if (!error && result && !m_refsLoaded) {
        m_refs = std::move(*result); // the ref map, once in, replaces them
        rebindRowsWhoseLabelsChanged(noRefs());
        if (m_holdFirstRows && m_store.empty() && !handFirstCommitsTheirLabels())
            return;
    }
    m_firstRowsWaitForLabels = false;
    releaseFirstRowsWhenReady();
}

bool CommitPager::handFirstCommitsTheirLabels()
{
    if (!m_firstCommitLabelsHandler)
        return true;
    std::weak_ptr<bool> alive = m_alive;
    std::size_t firstRow = 0;
    for (std::size_t k = 0; k < m_appendQueue.size(); ++k) {
        const std::vector<ParsedCommit>& commits = m_appendQueue[k].batch.commits;
        m_firstCommitLabelsHandler(commits, firstRow);
        if (alive.expired())
            return false;
        firstRow += commits.size();
    }
    return true;
}

void CommitPager::holdFirstRowsForView(std::chrono::milliseconds most)
{
    const bool noRowsOnTheirWay = (!m_firstBatchApplied || m_offeringBatch) && m_appendQueue.empty() && !m_appendPosted;
    if (m_firstRowsWaitForView || !(m_holdFirstRows || noRowsOnTheirWay))
        return;
    m_holdFirstRows = true;
    m_firstRowsWaitForView = true;
    // The time of an earlier hold, which the view may have let go of while
    // the labels still held the rows, ends with it: it must not let go of
    // this one, nor keep the pager busy.
    stopFirstRowsViewWait();
    std::uint64_t generation = m_generation;
    const std::uint64_t hold = ++m_firstRowsViewHolds;
    m_firstRowsViewWait = spawn(waitFor(most), [this, generation, hold](std::exception_ptr error, std::expected<void, std::error_code>) {
        // A time stopped just as it ran out may still come: it ends no later hold.
        if (!error && isCurrent(generation) && hold == m_firstRowsViewHolds && m_firstRowsViewWait) {
            m_firstRowsViewWait.reset();
            releaseFirstRowsForView();
        }
    });
}

void CommitPager::releaseFirstRowsForView()
{
    stopFirstRowsViewWait(); // the view is ready: its hold needs no end of time
    if (std::exchange(m_firstRowsWaitForView, false))
        releaseFirstRowsWhenReady();
}

void CommitPager::stopFirstRowsViewWait()
{
    if (m_firstRowsViewWait)
        cancelOperation(*std::exchange(m_firstRowsViewWait, std::nullopt));
}

void CommitPager::releaseFirstRowsWhenReady()
{
    if (!m_firstRowsWaitForLabels && !m_firstRowsWaitForView)
        releaseFirstRows();
}

void CommitPager::releaseFirstRows()
{
    m_firstRowsWaitForLabels = false;
    m_firstRowsWaitForView = false;
    if (!std::exchange(m_holdFirstRows, false))
        return;
    if (m_firstRowsWait)
        cancelOperation(*std::exchange(m_firstRowsWait, std::nullopt));
    stopFirstRowsViewWait();
    if (!m_appendQueue.empty() && !m_appendPosted)
        appendQueued();
}

void CommitPager::startQueriesWaitingForFirstRows()
{
    if (std::exchange(m_refMapAfterFirstRows, false))
        startRefMapLoad();
    if (std::exchange(m_countAfterFirstRows, false))
        kickoffTotalCount();
}

void CommitPager::requestSpareBlocks()
{
    if (m_sparesRequested || m_streamComplete || !m_store.needsSpares())
        return;
    m_sparesRequested = true;
    asio::post(m_nextWorkerExecutor(), [this, alive = std::weak_ptr<bool>(m_alive), ui = m_uiExecutor, held = m_store.spares()] {
        auto made = std::make_shared<CommitStore::Spares>(CommitStore::makeSpares(held));
        asio::post(ui, [this, alive, made] {
            if (alive.expired())
                return;
            m_sparesRequested = false;
            if (!m_streamComplete) // blocks suit any history, also one reset meanwhile
                m_store.provideSpares(std::move(*made));
        });
    });
}

void CommitPager::reserveHeapAhead()
{
    // The store's id index grows with the rows on this thread, some 6 bytes a
    // row of memory the heap has never handed out: each new page would cost
    // the slice that first writes it a fault. A worker writes it ahead, for
    // the rows of the next reserve's span, in a slice of its own.
    constexpr std::size_t rowsPerReserve = std::size_t(1) << 17;
    constexpr std::size_t bytesPerRow = 8;
    if (m_streamComplete || m_store.size() < m_heapReservedUntil)
        return;
    m_heapReservedUntil = m_store.size() + rowsPerReserve;
    asio::post(m_uiExecutor, [this, alive = std::weak_ptr<bool>(m_alive), worker = m_nextWorkerExecutor()] {
        if (alive.expired())
            return;
        auto reserve = std::make_shared<HeapReserve>(rowsPerReserve * bytesPerRow);
        auto previous = std::exchange(m_heapReserve, reserve); // its highest block is freed on the worker
        asio::post(worker, [reserve, previous = std::move(previous)] {
            reserve->touch();
            reserve->release();
        });
    });
}

void CommitPager::startStream(const std::string& ref)
{
    std::uint64_t generation = m_generation;
    // Runs on the worker that reads git: it lays out the batch's graph lanes
    // there and hands the batch with its checkpoints to the UI thread.
    auto sink = [this, alive = std::weak_ptr<bool>(m_alive), generation, ui = m_uiExecutor,
                 stream = std::make_shared<GraphLayout::Stream>()](ParsedCommitBatch batch) {
        GraphLayout::Extension lanes = GraphLayout::extend(*stream, batch);
        asio::post(ui, [this, alive, generation, batch = std::move(batch), lanes = std::move(lanes)]() mutable {
            if (!alive.expired() && isCurrent(generation))
                appendBatch(std::move(batch), std::move(lanes));
        });
    };
    spawn(m_loader->streamCommits(m_repoPath, ref, 0, std::move(sink), {}),
          [this, generation](std::exception_ptr error, std::expected<void, std::error_code> result) {
              onStreamFinished(error, std::move(result), generation);
          });
}

void CommitPager::appendBatch(ParsedCommitBatch batch, GraphLayout::Extension lanes)
{
    if (batch.commits.empty())
        return;
    const std::size_t linesBefore = m_graph.earlierParentLines().size();
    m_graph.append(std::move(lanes)); // rows are only asked for once the store holds them
    // A line up to a parent printed above crosses rows that may be shown already.
    const auto& lines = m_graph.earlierParentLines();
    for (std::size_t i = linesBefore; m_view && i < lines.size(); ++i) {
        if (lines[i].parentRow < m_store.size())
            m_view->rebindRows(lines[i].parentRow, std::min<std::size_t>(lines[i].childRow, m_store.size()));
    }
    // A first batch of a few commits (git's output read in two parts) leaves
    // rows of the view's first screen to later batches: they are offered too.
    if (m_firstCommitsHandler && m_offerBatches && !m_appendPosted) {
        std::size_t firstRow = m_store.size();
        for (const QueuedBatch& queued : m_appendQueue)
            firstRow += queued.batch.commits.size() - queued.next;
        std::weak_ptr<bool> alive = m_alive;
        m_offeringBatch = true;
        const bool wantsMore = m_firstCommitsHandler(batch.commits, firstRow);
        if (alive.expired())
            return;
        m_offeringBatch = false;
        m_offerBatches = wantsMore;
    }
    m_appendQueue.push_back(QueuedBatch {std::move(batch), 0});
    if (!m_appendPosted && !m_holdFirstRows)
        appendQueued();
}

void CommitPager::appendQueued()
{
    // A batch of thousands of commits is appended in slices of a few
    // milliseconds, each posted behind the work already queued, so the UI
    // thread keeps painting and taking input while a large history arrives.
    // Batches that reach the UI thread together (it was busy meanwhile) share
    // one slice: each in a slice of its own would add up in the same turn.
    if (m_appendSliceTaken) {
        postAppendSlice();
        return;
    }
    m_appendSliceTaken = true;
    // Runs once the UI thread turns to its queue again, before the slice posted below.
    asio::post(m_uiExecutor, [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired())
            m_appendSliceTaken = false;
    });
    constexpr auto sliceBudget = std::chrono::milliseconds(3);
    constexpr std::size_t commitsBetweenClockReads = 128;
    auto deadline = std::chrono::steady_clock::now() + sliceBudget;
    std::size_t oldCount = m_store.size();
    bool outOfTime = false;
    while (!m_appendQueue.empty() && !outOfTime) {
        QueuedBatch& queued = m_appendQueue.front();
        const auto& commits = queued.batch.commits;
        try {
            while (queued.next < commits.size()) {
                const ParsedCommit& commit = commits[queued.next++];
                m_store.append(commit.id, commit.author, commit.authorTime, commit.subject, commit.parents);
                if (queued.next % commitsBetweenClockReads == 0 && std::chrono::steady_clock::now() >= deadline) {
                    outOfTime = true;
                    break;
                }
            }
        } catch (const std::length_error& error) {
            glimra::logWarning() << "commitPager: cannot index more commits (" << error.what() << ") at " << m_store.size();
            queued.next = commits.size();
        }
        if (queued.next == commits.size()) {
            disposeOnWorker(std::move(queued.batch)); // thousands of parent lists to free
            m_appendQueue.pop_front();
        }
    }
    requestSpareBlocks();
    reserveHeapAhead();
    if (!m_firstBatchApplied && m_store.size() > oldCount) {
        m_firstBatchApplied = true;
        if (m_pendingTotal) {
            m_totalCount = *m_pendingTotal;
            m_pendingTotal.reset();
        }
        startQueriesWaitingForFirstRows();
    }
    if (m_view) {
        m_view->rebindRows(oldCount, m_store.size()); // placeholders already bound to these rows
        postRowCountRefresh();
    }
    std::weak_ptr<bool> alive = m_alive;
    if (m_store.size() > oldCount)
        moveFloatingPages();
    if (alive.expired())
        return;
    if (!m_appendQueue.empty())
        postAppendSlice();
    answerPendingJumps();
    if (!alive.expired() && m_appendQueue.empty() && m_deferredCompletion)
        onStreamComplete(*std::exchange(m_deferredCompletion, std::nullopt));
}

void CommitPager::postAppendSlice()
{
    if (m_appendPosted)
        return;
    m_appendPosted = true;
    asio::post(m_uiExecutor, [this, alive = std::weak_ptr<bool>(m_alive), generation = m_generation] {
        if (alive.expired() || !isCurrent(generation))
            return;
        m_appendPosted = false;
        appendQueued();
    });
}

void CommitPager::postRowCountRefresh()
{
    // One refresh queued at a time, however many batches arrive meanwhile.
    if (m_rowsChangedPosted)
        return;
    m_rowsChangedPosted = true;
    asio::post(m_uiExecutor, [this, alive = std::weak_ptr<bool>(m_alive), generation = m_generation] {
        if (alive.expired())
            return;
        m_rowsChangedPosted = false;
        if (!isCurrent(generation))
            return;
        if (m_view)
            m_view->reloadRowCount();
        if (m_rowsChangedHandler)
            m_rowsChangedHandler();
    });
}

void CommitPager::onStreamFinished(std::exception_ptr error, std::expected<void, std::error_code> result,
                                   std::uint64_t generation)
{
    if (!isCurrent(generation))
        return;
    std::error_code code;
    if (error)
        code = GitError::commandFailed;
    else if (!result)
        code = result.error();
    if (!m_appendQueue.empty()) {
        m_deferredCompletion = code; // after the last queued commits
        return;
    }
    onStreamComplete(code);
}

void CommitPager::onStreamComplete(std::error_code error)
{
    if (error && error != GitError::cancelled) {
        glimra::logWarning() << "commitPager: stream completed with error: " << error.message();
        m_streamFailure = error;
    }
    m_streamComplete = true;
    glimra::logInfo() << "commitPager: stream complete (indexed=" << m_store.size() << ", tip=" << m_tip << ")";
    disposeOnWorker(m_store.takeSpares()); // no more rows are coming
    // Rows announced by the total count that the stream never delivered
    // (git stopped early, or refs moved meanwhile) must not stay placeholders.
    if (m_store.size() < m_totalCount) {
        m_totalCount = m_store.size();
        if (m_view)
            m_view->reloadRowCount();
    }
    // Refs read again now show what moved while the history streamed.
    m_refMapAfterFirstRows = false;
    startRefMapLoad();
    if (std::exchange(m_countAfterFirstRows, false))
        kickoffTotalCount();
    std::weak_ptr<bool> alive = m_alive;
    if (m_streamCompleteHandler)
        m_streamCompleteHandler();
    if (!alive.expired() && m_rowsChangedHandler)
        m_rowsChangedHandler();
    if (alive.expired() || m_update)
        return;
    dropFloatingPages(); // their commits are not in the history after all
    failPendingJumps();
}

// [SECTION] Total count

void CommitPager::kickoffTotalCount()
{
    if (!m_firstBatchApplied && !m_streamComplete && !m_repoPath.empty()) {
        m_countAfterFirstRows = true;
        return;
    }
    std::uint64_t generation = m_generation;
    spawn(m_loader->totalCommitCount(m_repoPath, m_tip),
          [this, generation](std::exception_ptr error, std::expected<std::size_t, std::error_code> result) {
              onTotalCountLoaded(error, std::move(result), generation);
          });
}

void CommitPager::onTotalCountLoaded(std::exception_ptr error, std::expected<std::size_t, std::error_code> result,
                                     std::uint64_t generation)
{
    if (!isCurrent(generation) || error)
        return;
    if (!result) {
        glimra::logWarning() << "commitPager: totalCommitCount failed: " << result.error().message();
        return;
    }
    setTotalCount(*result);
}

void CommitPager::setTotalCount(std::size_t count)
{
    if (m_streamComplete) {
        // The stream has said how many rows there are; a count taken at
        // another moment must not add placeholders that never fill.
        count = std::min(count, m_store.size());
    } else if (!m_firstBatchApplied) {
        m_pendingTotal = count; // shown with the first batch
        return;
    }
    if (count == m_totalCount)
        return;
    m_totalCount = count;
    if (m_view)
        m_view->reloadRowCount();
    moveFloatingPages();
}

// [SECTION] Ref labels and the checks they allow

void CommitPager::reloadRefMap()
{
    startRefMapLoad();
}

void CommitPager::startRefMapLoad()
{
    std::uint64_t generation = m_generation;
    spawn(m_loader->loadRefMap(m_repoPath),
          [this, generation](std::exception_ptr error, std::expected<RefMap, std::error_code> result) {
              onRefMapLoaded(error, std::move(result), generation);
          });
}

void CommitPager::onRefMapLoaded(std::exception_ptr error, std::expected<RefMap, std::error_code> result,
                                 std::uint64_t generation)
{
    if (!isCurrent(generation) || error)
        return;
    if (!result) {
        glimra::logWarning() << "commitPager: loadRefMap failed: " << result.error().message();
        return;
    }
    applyRefMap(std::move(*result));
}

void CommitPager::applyRefMap(RefMap refs)
{
    RefMap previous = std::exchange(m_refs, std::move(refs));
    bool hadRefs = std::exchange(m_refsLoaded, true);

    if (m_pendingOldHead) {
        PartialSHA1 oldHead = *m_pendingOldHead;
        m_pendingOldHead.reset();
        if (!m_refs.contains(oldHead)) {
            // Commits only the old HEAD reached may have left the history.
            glimra::logInfo() << "commitPager: old HEAD " << commitIdText(oldHead)
                              << " no longer referenced \xE2\x80\x94 history was rewritten, reading it again";
            requestUpdate("old HEAD no longer referenced");
        }
    }
    if (m_streamComplete && !m_update) {
        // Both sides name a map: a temporary on either side would copy the
        // other, thousands of names on a repository with many refs.
        checkRefTips(hadRefs ? previous : noRefs());
    }
    rebindRowsWhoseLabelsChanged(previous);
    if (!previous.empty())
        disposeOnWorker(std::move(previous)); // thousands of names to free
}

void CommitPager::rebindRowsWhoseLabelsChanged(const RefMap& before)
{
    if (!m_view)
        return;
    // Most rows on screen carry no label, or the same ones: rebinding them
    // would only repaint them. A commit missing from a map has no labels.
    static const CommitRefs none;
    const auto labelsIn = [](const RefMap& refs, const PartialSHA1& id) -> const CommitRefs& {
        const auto found = refs.find(id);
        return found == refs.end() ? none : found->second;
    };
    std::vector<std::size_t> changed;
    m_view->forEachBoundRow([&](std::size_t row, glimra::ui::Widget&) {
        if (row >= m_store.size())
            return;
        const PartialSHA1& id = m_store.recordAt(row).id;
        if (labelsIn(before, id) != labelsIn(m_refs, id))
            changed.push_back(row);
    });
    for (std::size_t row : changed)
        m_view->rebindRows(row, row + 1);
}

void CommitPager::checkRefTips(const RefMap& previous)
{
    auto check = std::make_shared<TipCheck>();
    check->generation = m_generation;
    // The check of the refs before may not have looked for all of their own
    // previous tips yet: those must still be refs too.
    if (m_tipCheck && isCurrent(m_tipCheck->generation) && m_tipCheck->next < m_tipCheck->previousTips.size())
        check->previousTips.assign(m_tipCheck->previousTips.begin() + m_tipCheck->next, m_tipCheck->previousTips.end());
    check->previousTips.reserve(check->previousTips.size() + previous.size());
    for (const auto& [id, names] : previous)
        check->previousTips.push_back(id);
    if (m_tip == "--all") { // refs outside any other tip's history are not expected in it
        check->tips.reserve(m_refs.size());
        for (const auto& [id, names] : m_refs)
            check->tips.push_back(id);
    }
    m_tipCheck = check;
    continueTipCheck(check);
}

void CommitPager::continueTipCheck(const std::shared_ptr<TipCheck>& check)
{
    // A step looks up a few hundred tips, and stops sooner when they take
    // half a millisecond (among a million rows, or on a busy machine); the
    // rest waits behind what the UI thread has queued meanwhile.
    constexpr std::size_t lookupsPerStep = 512;
    constexpr std::size_t lookupsBetweenClockReads = 64;
    constexpr auto stepBudget = std::chrono::microseconds(500);
    const auto deadline = std::chrono::steady_clock::now() + stepBudget;
    const std::size_t total = check->previousTips.size() + check->tips.size();
    const std::size_t stepStart = check->next;
    const std::size_t stepEnd = std::min(total, stepStart + lookupsPerStep);
    for (; check->next < stepEnd; ++check->next) {
        const std::size_t done = check->next - stepStart;
        if (done != 0 && done % lookupsBetweenClockReads == 0 && std::chrono::steady_clock::now() >= deadline)
            break;
        if (check->next < check->previousTips.size()) {
            if (m_refs.contains(check->previousTips[check->next]))
                continue;
            // A branch deleted or moved back may leave commits no ref reaches.
            glimra::logInfo() << "commitPager: ref tip " << commitIdText(check->previousTips[check->next])
                              << " no longer referenced \xE2\x80\x94 refs moved, reading the history again";
            m_tipCheck.reset();
            m_retriedTips.clear();
            requestUpdate("a ref tip is no longer referenced");
            return;
        }
        const PartialSHA1& id = check->tips[check->next - check->previousTips.size()];
        if (!m_store.find(id) && !m_unreachableTips.contains(id))
            check->missing.push_back(id);
    }
    if (check->next < total) {
        asio::post(m_uiExecutor, [this, alive = std::weak_ptr<bool>(m_alive), check] {
            // New refs started a check of their own; an update reads the history from git again.
            if (alive.expired() || check != m_tipCheck)
                return;
            if (!isCurrent(check->generation) || !m_streamComplete || m_update) {
                m_tipCheck.reset();
                return;
            }
            continueTipCheck(check);
        });
        return;
    }
    m_tipCheck.reset();
    readAgainForMissingTips(check->missing);
}

void CommitPager::readAgainForMissingTips(const std::vector<PartialSHA1>& missing)
{
    if (missing.empty())
        return;
    bool readAgainAlready = std::all_of(missing.begin(), missing.end(), [this](const PartialSHA1& id) {
        return m_retriedTips.contains(id);
    });
    if (readAgainAlready) {
        // git log stops short of these tips every time (missing objects, a
        // broken repository): reading the history again would not help.
        glimra::logWarning() << "commitPager: git log does not reach " << missing.size() << " ref tip(s), first "
                             << commitIdText(missing.front()) << "; keeping the history as it is";
        m_unreachableTips.insert(missing.begin(), missing.end());
        m_retriedTips.clear();
        return;
    }
    glimra::logInfo() << "commitPager: refMap contains tip " << commitIdText(missing.front())
                      << " not in indexed prefix \xE2\x80\x94 refs advanced under us, reading the history again";
    m_retriedTips = {missing.begin(), missing.end()};
    requestUpdate("refs advanced");
}

// [SECTION] HEAD moved: reading the history again

void CommitPager::updateFrom(std::string oldHead, std::string newHead)
{
    glimra::logInfo() << "commitPager: updateFrom oldHead=" << oldHead << " newHead=" << newHead
                      << " (indexed=" << m_store.size() << ")";
    auto newId = parsePartialSHA1(newHead);
    if (newId && m_store.find(*newId)) {
        glimra::logInfo() << "commitPager: updateFrom \xE2\x80\x94 newHead " << newHead
                          << " already in indexed prefix; reloading refs to check for orphaned commits";
        m_pendingOldHead = parsePartialSHA1(oldHead);
        reloadRefMap();
        return;
    }
    if (m_repoPath.empty() || !m_streamComplete || m_update || m_tip != "--all" || !m_refsLoaded) {
        // The rows are from before this change, or are being replaced, or the
        // refs they were read with are not known yet: no base to splice.
        // (Splicing lists the new commits of every ref.)
        requestUpdate("newHead " + newHead + " not in indexed prefix");
        return;
    }
    startSplice(std::move(oldHead), std::move(newHead));
}

void CommitPager::requestUpdate(std::string reason)
{
    if (m_repoPath.empty())
        return; // no history yet: the first reset reads it
    if (!m_streamComplete) {
        // The rows of the running stream are from before the change: start over.
        glimra::logInfo() << "commitPager: " << reason << " while the history is still streaming \xE2\x86\x92 full reset";
        resetAndRestream(m_repoPath, m_tip);
        kickoffTotalCount();
        return;
    }
    if (m_update) {
        glimra::logInfo() << "commitPager: superseding the history update in progress";
        cancelOperation(m_update->operation);
    }
    glimra::logInfo() << "commitPager: reading the history again in the background (" << reason << ", indexed="
                      << m_store.size() << ")";
    auto update = std::make_shared<Update>();
    update->reason = std::move(reason);
    update->previous = m_store.snapshot();
    m_update = update;
    // The sink runs on the worker that reads git; only that worker touches the
    // update's store and graph until the task has completed.
    auto sink = [update, expected = m_store.size() + m_store.size() / 16](ParsedCommitBatch batch) {
        if (update->store.empty())
            update->store.reserve(expected);
        update->store.append(batch);
        update->graph.extend(update->store);
    };
    auto unchanged = [update] { return sameRows(update->store, update->previous); };
    update->operation = spawn(streamAndCompare(m_loader, m_repoPath, m_tip, std::move(sink), std::move(unchanged)),
                              [this, update](std::exception_ptr error, std::expected<bool, std::error_code> result) {
                                  onUpdateFinished(error, std::move(result), update);
                              });
}

void CommitPager::onUpdateFinished(std::exception_ptr error, std::expected<bool, std::error_code> result,
                                   std::shared_ptr<Update> update)
{
    if (update != m_update) {
        // Superseded, or the history was reset meanwhile.
        disposeOnWorker(std::move(update->store), std::move(update->graph), std::move(update->previous));
        return;
    }
    m_update.reset();
    if (error || !result || *result) {
        if (error || !result) {
            std::error_code code = error ? std::error_code(GitError::commandFailed) : result.error();
            if (code != GitError::cancelled)
                glimra::logWarning() << "commitPager: reading the history again failed: " << code.message()
                                     << "; keeping the rows shown";
        } else {
            glimra::logInfo() << "commitPager: history unchanged (indexed=" << m_store.size() << ", tip=" << m_tip << ")";
        }
        disposeOnWorker(std::move(update->store), std::move(update->graph), std::move(update->previous));
        failPendingJumps();
        return;
    }
    replaceHistory(*update);
}

void CommitPager::replaceHistory(Update& update)
{
    std::weak_ptr<bool> alive = m_alive;
    if (m_resetHandler)
        m_resetHandler();
    if (alive.expired())
        return;
    cancelOperations(Lifetime::History); // jumps in flight carry on against the new rows
    stopRunningSearch();
    ++m_generation;
    disposeOnWorker(std::exchange(m_store, std::move(update.store)), std::exchange(m_graph, std::move(update.graph)),
                    std::move(update.previous));
    m_totalCount = m_store.size();
    m_pendingTotal.reset();
    m_pages.clear();
    m_firstBatchApplied = !m_store.empty();
    m_streamComplete = true;
    m_streamFailure.clear();
    m_rowsChangedPosted = false;
    glimra::logInfo() << "commitPager: history replaced (" << update.reason << "; indexed=" << m_store.size()
                      << ", tip=" << m_tip << ")";
    if (m_view)
        m_view->relayout();
    // The refs read before this history was read say nothing about it: the
    // next ref map is the one the checks compare with. A splice read the refs
    // its rows were listed with (and checked the tips gone since itself):
    // those are the labels, and the check of the tips against the new rows.
    m_refsLoaded = false;
    if (update.refs) {
        asio::post(m_uiExecutor, [this, alive, generation = m_generation, refs = std::move(*update.refs)]() mutable {
            if (!alive.expired() && isCurrent(generation))
                applyRefMap(std::move(refs));
        });
    } else {
        startRefMapLoad();
    }
    if (m_streamCompleteHandler)
        m_streamCompleteHandler();
    if (!alive.expired() && m_rowsChangedHandler)
        m_rowsChangedHandler();
    if (alive.expired())
        return;
    answerPendingJumps();
    if (!alive.expired())
        failPendingJumps();
}

} // namespace vantor::desktop
