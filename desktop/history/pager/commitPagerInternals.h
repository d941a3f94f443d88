#pragma once

// The parts of CommitPager that only its own source files see: the records of
// background work and the one way it is started.

#include "common/disposeOnWorker.h"
#include "desktop/git/gitError.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/loader/gitRepoLoader.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include <stop_token>
#include <tuple>

namespace vantor::desktop {

/** A background task in flight: where it runs and how to stop it. */
struct CommitPager::Operation {
    boost::asio::any_io_executor executor;
    std::shared_ptr<boost::asio::cancellation_signal> signal;
    Lifetime lifetime = Lifetime::History;
};

/** A search of searchCommitsAsync, waiting or running. */
struct CommitPager::SearchRequest {
    std::string query;
    std::size_t maximum = 0;
    SearchCallback done;
};

/** The search on a worker: asked to stop when another query supersedes it. */
struct CommitPager::RunningSearch {
    SearchRequest request;
    std::stop_source stop;
    std::uint64_t generation = 0;         // of the rows it reads
    std::size_t firstRow = 0;             // the rows before it were read by an earlier search
    std::vector<SearchResult> earlier;    // and matched these
    std::size_t rows = 0;                 // written on the worker: the rows it has read, all told
};

/** What the last search that ran to its end read: the same query later reads only the rows indexed since. */
struct CommitPager::SearchedRows {
    std::string query;
    std::size_t maximum = 0;
    std::uint64_t generation = 0;
    std::size_t rows = 0;
    std::vector<SearchResult> results;
};

/**
 * The check of the history against a new ref map. Each tip is looked up
 * among the rows, thousands of tips among up to millions of rows on a large
 * repository, so it runs in steps between the UI thread's other work. It
 * holds the ids it checks, not the maps: the refs before are freed as soon as
 * the new ones are applied.
 */
struct CommitPager::TipCheck {
    std::uint64_t generation = 0;          // of the rows it checks
    std::vector<PartialSHA1> previousTips; // each must still be a ref tip
    std::vector<PartialSHA1> tips;         // each must be an indexed row (the "--all" history only)
    std::size_t next = 0;                  // into previousTips, then tips
    std::vector<PartialSHA1> missing;      // tips not among the rows
};

/**
 * A jump whose commit is not indexed yet: answered when it is, or when the
 * history is complete. A jump already answered with a jump page's row has no
 * callback: it waits to tell where the commit was indexed (`shownAt`).
 */
struct CommitPager::PendingJump {
    PartialSHA1 id;
    std::string ref;
    std::string resolved;
    JumpCallback callback;
    std::optional<std::size_t> shownAt;
};

/** A jump beyond the indexed rows while they stream: its two git queries' results, whichever comes first. */
struct CommitPager::JumpPending {
    PartialSHA1 id;
    std::string ref;
    std::string resolved;
    std::optional<std::size_t> row;
    std::optional<ParsedCommitBatch> batch;
    JumpCallback callback; // moved out by the one call
    std::optional<std::size_t> reachable; // a floating page's: the commits reachable from the target
};

/**
 * The history read again after HEAD or the refs moved. The worker that runs
 * the stream fills `store` and `graph`; the UI thread reads them only after
 * the task has completed.
 */
struct CommitPager::Update {
    std::uint64_t operation = 0;
    std::string reason;
    CommitStore::Snapshot previous; // the rows shown when the update began
    CommitStore store;
    GraphLayout graph;
    std::vector<PartialSHA1> previousTips; // a splice's: the ref tips the rows shown were read with
    std::vector<std::size_t> previousTipRows; // and their rows among them, in the same order
    bool spliced = false;                  // the old rows spliced with git's new ones, not read whole
    std::optional<RefMap> refs;            // a splice's: the refs its new commits were listed with
};

/**
 * Frees `things` on a worker: a history of a million commits takes long
 * enough to free that the UI thread would stutter.
 */
template<typename... Things>
void CommitPager::disposeOnWorker(Things&&... things)
{
    vantor::disposeOnWorker(m_nextWorkerExecutor(), std::forward<Things>(things)...);
}

/**
 * Runs `task` on a worker with a cancellation signal of its own, and calls
 * `handler(std::exception_ptr, result)` on the UI thread when it ends, unless
 * the pager is gone by then. The handler checks the generation itself.
 */
template<typename Task, typename Handler>
std::uint64_t CommitPager::spawn(Task task, Handler handler, Lifetime lifetime)
{
    boost::asio::any_io_executor worker = m_nextWorkerExecutor(); // empty: std::bad_function_call
    auto signal = std::make_shared<boost::asio::cancellation_signal>();
    std::uint64_t id = ++m_nextOperation;
    m_operations.emplace(id, Operation {worker, signal, lifetime});
    boost::asio::co_spawn(
        worker, std::move(task),
        boost::asio::bind_cancellation_slot(
            signal->slot(),
            boost::asio::bind_executor(
                m_uiExecutor,
                [this, alive = std::weak_ptr<bool>(m_alive), id, signal, keep = m_taskKeepAlive,
                    handler = std::move(handler)](
                    std::exception_ptr error, auto result) mutable {
                    if (alive.expired())
                        return;
                    m_operations.erase(id);
                    handler(error, std::move(result));
                })));
    return id;
}

} // namespace vantor::desktop
