#pragma once

// A commit pager on a real repository, driven the way the history page drives
// it: the test thread plays the UI thread (it runs what the pager posts),
// git runs on a real thread pool, and a stand-in table binds the visible rows.

#include "common/threadPool.h"
#include "common/uiExecutionContext.h"
#include "desktop/git/gitError.h"
#include "desktop/history/commitIdText.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/loader/gitRepoLoader.h"
#include "glimra/common/signal.h"
#include "glimra/ui/widget.h"
#include "tests/support/gitTest.h"
#include "tests/support/history/fakeTable.h"
#include "tests/support/history/historyTestSupport.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

namespace vantor::testing {

inline std::filesystem::path gitExecutable()
{
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string directory; std::getline(path, directory, ':');) {
        std::filesystem::path candidate = std::filesystem::path(directory) / "git";
        if (!directory.empty() && std::filesystem::exists(candidate))
            return candidate;
    }
    return "/usr/bin/git";
}

/**
 * Holds back the batches of the loader's streams until the test lets them
 * through, without blocking the worker that reads git (other tasks share it).
 * A stream's task ends only after its held batches went out, so the pager
 * still sees every batch before the end of its stream.
 */
class BatchGate {
public:
    using Sink = std::function<void(vantor::desktop::ParsedCommitBatch)>;

    struct Stream {
        Sink sink;
        std::deque<vantor::desktop::ParsedCommitBatch> held;
    };

    std::shared_ptr<Stream> addStream(Sink sink)
    {
        std::lock_guard lock(m_mutex);
        auto stream = std::make_shared<Stream>(Stream {std::move(sink), {}});
        m_streams.push_back(stream);
        return stream;
    }

    /** On the stream's worker, for each batch. */
    void arrive(const std::shared_ptr<Stream>& stream, vantor::desktop::ParsedCommitBatch batch)
    {
        std::lock_guard lock(m_mutex);
        stream->held.push_back(std::move(batch));
        release();
    }

    bool isDrained(const std::shared_ptr<Stream>& stream)
    {
        std::lock_guard lock(m_mutex);
        return stream->held.empty();
    }

    /** The stream's task has ended: what it still holds is dropped. */
    void remove(const std::shared_ptr<Stream>& stream)
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_streams, stream);
    }

    void allow(int batches)
    {
        std::lock_guard lock(m_mutex);
        m_allowed += batches;
        release();
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        release();
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    /** Waits until `count` batches have gone through in all. */
    bool waitPassed(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_passed >= count; });
    }
    int passed()
    {
        std::lock_guard lock(m_mutex);
        return m_passed;
    }
    /** How many commits each batch that went through held, in order. */
    std::vector<std::size_t> passedSizes()
    {
        std::lock_guard lock(m_mutex);
        return m_passedSizes;
    }
    /** The batches the streams have made that wait to go through. */
    std::size_t held()
    {
        std::lock_guard lock(m_mutex);
        std::size_t batches = 0;
        for (const auto& stream : m_streams)
            batches += stream->held.size();
        return batches;
    }

private:
    // Called with the lock held; the pager's sink only posts to the UI queue.
    void release()
    {
        for (auto& stream : m_streams) {
            while (!stream->held.empty() && (m_open || m_allowed > 0)) {
                if (!m_open)
                    --m_allowed;
                auto batch = std::move(stream->held.front());
                stream->held.pop_front();
                m_passedSizes.push_back(batch.commits.size());
                stream->sink(std::move(batch));
                ++m_passed;
            }
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<Stream>> m_streams;
    bool m_open = true;
    int m_allowed = 0;
    int m_passed = 0;
    std::vector<std::size_t> m_passedSizes;
};

/**
 * The real loader, with a few queries that a test can change: counted
 * streams, a stream that waits until it is cancelled, a total count of the
 * test's choosing.
 */
class TestLoader : public vantor::desktop::GitRepoLoader {
public:
    TestLoader()
        : GitRepoLoader(gitExecutable(), {})
    {
    }

    std::atomic<int> streamsStarted = 0;
    std::atomic<int> streamsFromBase = 0; // of those: streams that leave out a base's history
    std::vector<std::string> lastExcluded;  // what the last of those left out (read once the pager is idle)
    std::atomic<std::size_t> commitsFromBase = 0; // the commits those listed
    std::atomic<int> holdStreamsFromBase = 0; // this many of the next such streams wait until they are cancelled
    std::atomic<int> mergeBasesStarted = 0;
    std::atomic<bool> mergeBasesWait = false; // the merge bases wait while this holds
    std::atomic<int> refMapsStarted = 0;
    std::atomic<int> refLabelsStarted = 0;
    std::atomic<bool> holdRefLabels = false;
    std::atomic<bool> refLabelsWait = false; // the ref labels wait while this holds
    std::atomic<int> countsStarted = 0;
    std::atomic<bool> holdStreams = false; // these queries wait until they are cancelled
    std::atomic<bool> holdRefMaps = false;
    std::atomic<bool> refMapsWait = false; // the ref maps wait while this holds
    std::atomic<int> pagesStarted = 0;
    std::atomic<bool> holdCounts = false;
    std::atomic<bool> holdRowIndexes = false;
    std::atomic<int> rowIndexesStarted = 0;
    std::atomic<int> rowIndexesFromCount = 0; // row queries given the history's count
    std::atomic<int> reachableCounts = 0;     // counts of the commits reachable from one commit
    std::atomic<bool> countsWait = false;     // the history's counts wait while this holds
    std::atomic<bool> failPages = false;      // jump pages fail to load
    std::atomic<bool> holdPages = false;
    std::atomic<int> pagesFailed = 0;
    std::atomic<int> cancelledQueries = 0;
    std::optional<std::size_t> totalCountAnswer;
    std::atomic<int> totalCountsAnswered = 0;
    BatchGate gate; // every stream's batches pass it

    Result<void> streamCommits(std::filesystem::path repo, std::optional<std::string> ref, std::size_t skip,
                               std::function<void(vantor::desktop::ParsedCommitBatch)> sink,
                               std::vector<std::string> excluded) override
    {
        ++streamsStarted;
        bool held = holdStreams;
        if (!excluded.empty()) {
            ++streamsFromBase;
            lastExcluded = excluded;
            if (holdStreamsFromBase > 0) {
                --holdStreamsFromBase;
                held = true;
            }
        }
        if (held) {
            co_await waitForCancellation();
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::cancelled));
        }
        auto stream = gate.addStream(std::move(sink));
        // Also when a cancelled await throws: the gate never calls the sink of a finished task.
        struct Removal {
            BatchGate& gate;
            std::shared_ptr<BatchGate::Stream> stream;
            ~Removal() { gate.remove(stream); }
        } removal {gate, stream};
        auto gated = [this, stream, fromBase = !excluded.empty()](vantor::desktop::ParsedCommitBatch batch) {
            if (fromBase)
                commitsFromBase += batch.commits.size();
            gate.arrive(stream, std::move(batch));
        };
        auto result = co_await GitRepoLoader::streamCommits(std::move(repo), std::move(ref), skip, std::move(gated), std::move(excluded));
        if (!result && result.error() == vantor::desktop::GitError::cancelled) {
            ++cancelledQueries; // stopped while git was still writing
            gate.remove(stream);
            co_return result;
        }
        boost::asio::steady_timer poll(co_await boost::asio::this_coro::executor);
        bool cancelled = false;
        try {
            while (!cancelled && !gate.isDrained(stream)) {
                poll.expires_after(std::chrono::milliseconds(2));
                auto [error] = co_await poll.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
                cancelled = !!error;
            }
        } catch (const boost::system::system_error& error) {
            // A cancellation that lands between two waits throws at the next co_await.
            if (error.code() != boost::asio::error::operation_aborted)
                throw;
            cancelled = true;
        }
        gate.remove(stream);
        if (cancelled) {
            ++cancelledQueries;
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::cancelled));
        }
        co_return result;
    }

    Result<std::string> mergeBase(std::filesystem::path repo, std::string first, std::string second) override
    {
        ++mergeBasesStarted;
        bool released = co_await waitWhile(mergeBasesWait); // named: g++ 12 mishandles an await in a condition here
        if (!released)
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::cancelled));
        co_return co_await GitRepoLoader::mergeBase(std::move(repo), std::move(first), std::move(second));
    }

    Result<vantor::desktop::RefMap> loadRefMap(std::filesystem::path repo) override
    {
        ++refMapsStarted;
        if (holdRefMaps) {
            co_await waitForCancellation();
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::cancelled));
        }
        bool released = co_await waitWhile(refMapsWait); // named: g++ 12 mishandles an await in a condition here
        if (!released)
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::cancelled));
        co_return co_await GitRepoLoader::loadRefMap(std::move(repo));
    }

    Result<vantor::desktop::RefMap> loadRefLabels(std::filesystem::path repo) override
    {
        ++refLabelsStarted;
        if (holdRefLabels) {
            co_await waitForCancellation();
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::cancelled));
        }
        bool released = co_await waitWhile(refLabelsWait); // named: g++ 12 mishandles an await in a condition here
        if (!released)
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::cancelled));
        co_return co_await GitRepoLoader::loadRefLabels(std::move(repo));
    }

    Result<std::size_t> rowIndexOf(std::filesystem::path repo, std::string tip, std::string commit,
                                   std::optional<std::size_t> tipCount) override
    {
        ++rowIndexesStarted;
        if (tipCount)
            ++rowIndexesFromCount;
        if (holdRowIndexes) {
            co_await waitForCancellation();
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::cancelled));
        }
        co_return co_await GitRepoLoader::rowIndexOf(std::move(repo), std::move(tip), std::move(commit), tipCount);
    }

    Result<vantor::desktop::ParsedCommitBatch> loadCommitPage(std::filesystem::path repo, std::string start,
                                                              std::size_t count) override
    {
        ++pagesStarted;
        if (holdPages) {
            co_await waitForCancellation();
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::cancelled));
        }
        if (failPages) {
            ++pagesFailed;
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::commandFailed));
        }
        co_return co_await GitRepoLoader::loadCommitPage(std::move(repo), std::move(start), count);
    }

    Result<std::size_t> totalCommitCount(std::filesystem::path repo, std::optional<std::string> ref) override
    {
        if (ref && *ref != "--all" && *ref != "HEAD") {
            // Not the history's count: the commits reachable from one commit.
            ++reachableCounts;
            co_return co_await GitRepoLoader::totalCommitCount(std::move(repo), std::move(ref));
        }
        ++countsStarted;
        if (holdCounts) {
            co_await waitForCancellation();
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::cancelled));
        }
        if (!co_await waitWhile(countsWait))
            co_return std::unexpected(make_error_code(vantor::desktop::GitError::cancelled));
        auto count = totalCountAnswer ? std::expected<std::size_t, std::error_code>(*totalCountAnswer)
                                      : co_await GitRepoLoader::totalCommitCount(std::move(repo), std::move(ref));
        ++totalCountsAnswered;
        co_return count;
    }

private:
    /** Polls `flag` until it is false; false when cancelled first. */
    static boost::asio::awaitable<bool> waitWhile(const std::atomic<bool>& flag)
    {
        boost::asio::steady_timer poll(co_await boost::asio::this_coro::executor);
        while (flag) {
            poll.expires_after(std::chrono::milliseconds(2));
            auto [error] = co_await poll.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
            if (error)
                co_return false;
        }
        co_return true;
    }

    boost::asio::awaitable<void> waitForCancellation()
    {
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, std::chrono::hours(1));
        auto [error] = co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        if (error == boost::asio::error::operation_aborted)
            ++cancelledQueries;
    }
};

/** A pager on the sandbox's repositories, its UI thread, workers and table. */
class PagerTest : public GitTest {
protected:
    PagerTest()
    {
        makePager();
    }

    ~PagerTest() override
    {
        pager.reset();
        table.reset();
    }

    void makePager(std::size_t visibleRows = 12)
    {
        table.reset();
        pager = std::make_unique<vantor::desktop::CommitPager>(
            &loader, [this] { return workerExecutor(); }, boost::asio::any_io_executor(uiContext.executor()),
            std::vector<int> {80, 300, 120, 100}, [](auto&&...) {});
        pager->setRowWidget<RecordingRowWidget>();
        pager->setResetHandler([this] { ++resets; });
        pager->setStreamCompleteHandler([this] { ++completions; });
        pager->setRowsChangedHandler([this] { ++rowsChangedCalls; });
        table = std::make_unique<FakeTable>(pager.get(), visibleRows);
    }

    /** Where the pager's next piece of background work runs. */
    virtual boost::asio::any_io_executor workerExecutor() { return pool.nextExecutor(); }

    /**
     * Runs the UI queue until `done` holds; false after 60 s. Conditions that
     * workers change without posting are looked at again every few ms.
     */
    bool runUntil(const std::function<bool()>& done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            ui.drain();
            if (done())
                return true;
            ui.waitForWork(std::chrono::milliseconds(5));
        }
        return false;
    }

    /** Runs the UI queue until the pager has nothing left in flight. */
    bool settle()
    {
        return runUntil([this] { return pager->isStreamComplete() && !pager->hasRunningWork() && ui.size() == 0; });
    }

    /** Opens `repo` as the history page does, and waits until it is fully read. */
    void open(const std::filesystem::path& repo, bool withView = true)
    {
        pager->resetAndRestream(repo, "--all");
        pager->kickoffTotalCount();
        if (withView)
            pager->setView(table.get());
        ASSERT_TRUE(settle());
    }

    std::vector<std::string> rows()
    {
        std::vector<std::string> ids;
        for (std::size_t row = 0; row < pager->indexedCount(); ++row)
            ids.push_back(*pager->commitIdAt(row));
        return ids;
    }

    UiQueue ui;
    vantor::UiExecutionContext uiContext {[this](std::function<void()> work) { ui.post(std::move(work)); }};
    TestLoader loader; // outlives the workers, whose tasks use it
    vantor::ThreadPool pool {3};
    std::unique_ptr<vantor::desktop::CommitPager> pager;
    std::unique_ptr<FakeTable> table;
    int resets = 0;
    int completions = 0;
    int rowsChangedCalls = 0;
};

} // namespace vantor::testing
