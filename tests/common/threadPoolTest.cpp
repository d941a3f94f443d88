/*
 * Checks which thread a ThreadPool's work lands on, how picks are spread over the workers, and
 * what becomes of pending work when the pool is destroyed. Where the thread matters, work is sent
 * to one worker's executor or to the pool's round-robin one and reports its thread id to a
 * ThreadLog. The test thread blocks in waitFor() until enough reports are in, then compares the
 * ids. The logs are locals captured by reference, so that wait also keeps them in scope while the
 * work uses them.
 */
#include "common/threadPool.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <future>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using vantor::ThreadPool;

namespace {

// Collects the threads that pieces of work ran on, in the order they finished.
class ThreadLog {
public:
    void record()
    {
        std::lock_guard lock(m_mutex);
        m_threads.push_back(std::this_thread::get_id());
        // Notified with the lock still held: a waiter cannot return from waitFor(), and so destroy
        // a log on its stack, before this call is done.
        m_changed.notify_all();
    }

    std::vector<std::thread::id> waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The predicate also covers work that finished before the wait began, and spurious
        // wakeups. After 30 seconds the failure is recorded without ending the test, and the list
        // comes back shorter than count.
        bool done = m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_threads.size() >= count; });
        EXPECT_TRUE(done) << "only " << m_threads.size() << " of " << count << " pieces of work ran";
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread::id> m_threads;
};

// Blocks the caller until the probe has run, so a worker must not ask this about itself. If
// nothing ran in time the list is empty and at(0) throws.
std::thread::id threadOf(const asio::any_io_executor& executor)
{
    ThreadLog log;
    asio::post(executor, [&] { log.record(); });
    return log.waitFor(1).at(0);
}

} // namespace

TEST(ThreadPool, RejectsZeroWorkers)
{
    try {
        ThreadPool pool(0);
        // Reached when the constructor did not throw. An exception of another type passes the
        // catch below, and gtest reports that as a failure too.
        FAIL() << "a pool without workers was built";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "ThreadPool: numThreads must be greater than zero");
    }
}

TEST(ThreadPool, ExecutorIndexMustNameAWorker)
{
    ThreadPool pool(3);
    // Indices start at 0: of three workers, 2 is the last valid index and 3 the first refused.
    EXPECT_NO_THROW(pool.executor(2));
    EXPECT_THROW(pool.executor(3), std::out_of_range);
}

TEST(ThreadPool, EachWorkerIsItsOwnThread)
{
    ThreadPool pool(3);
    std::vector<std::thread::id> threads = {threadOf(pool.executor(0)), threadOf(pool.executor(1)),
                                            threadOf(pool.executor(2))};
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_NE(threads[1], threads[2]);
    EXPECT_NE(threads[0], threads[2]);
    for (auto id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(threadOf(pool.executor(1)), threads[1]) << "a worker keeps its thread";
}

// Background work never preempts the thread that posted it when it wakes: the
// workers, and what they start, are batch threads; the poster stays as it was.
TEST(ThreadPool, WorkersRunAsBatchThreadsAndLeaveThePosterAsItWas)
{
    // On Linux, 0 asks for the policy of the calling thread. It is read before the pool exists, so
    // a constructor that changed its caller would show in the last check.
    const int posterPolicy = sched_getscheduler(0);
    ThreadPool pool(2);
    for (std::size_t worker = 0; worker < pool.size(); ++worker) {
        std::promise<int> policy;
        asio::post(pool.executor(worker), [&] { policy.set_value(sched_getscheduler(0)); });
        EXPECT_EQ(policy.get_future().get(), SCHED_BATCH) << "worker " << worker;
    }
    EXPECT_EQ(sched_getscheduler(0), posterPolicy);
}

TEST(ThreadPool, NextExecutorCyclesThroughTheWorkers)
{
    ThreadPool pool(3);
    // Seven calls go round twice and once more: calls 0, 3 and 6 must all give worker 0.
    for (std::size_t call = 0; call < 7; ++call)
        EXPECT_TRUE(pool.nextExecutor() == pool.executor(call % 3)) << "call " << call;
}

TEST(ThreadPool, NextExecutorSharesTheWorkersFairlyBetweenThreads)
{
    ThreadPool pool(3);
    constexpr int callers = 4;
    constexpr int callsEach = 300;
    // One list per caller, sized before the threads start: each thread appends to its own, so no
    // lock is needed.
    std::vector<std::vector<asio::any_io_executor>> picked(callers);
    {
        // The jthreads join at the end of this block, so the lists are complete before they are
        // counted.
        std::vector<std::jthread> threads;
        for (int caller = 0; caller < callers; ++caller)
            threads.emplace_back([&, caller] {
                for (int i = 0; i < callsEach; ++i)
                    picked[caller].push_back(pool.nextExecutor());
            });
    }
    std::map<std::size_t, int> perWorker;
    for (const auto& list : picked)
        for (const auto& executor : list)
            for (std::size_t worker = 0; worker < 3; ++worker)
                if (executor == pool.executor(worker))
                    ++perWorker[worker];
    // 4 callers with 300 picks make 1200, a multiple of 3, so one shared counter gives each worker
    // exactly 400 however the threads interleave.
    EXPECT_EQ(perWorker[0], callers * callsEach / 3);
    EXPECT_EQ(perWorker[1], callers * callsEach / 3);
    EXPECT_EQ(perWorker[2], callers * callsEach / 3);
}

TEST(ThreadPool, PoolExecutorPostsRoundRobinOnTheSameCounter)
{
    ThreadPool pool(3);
    std::vector<std::thread::id> worker = {threadOf(pool.executor(0)), threadOf(pool.executor(1)),
                                           threadOf(pool.executor(2))};
    pool.nextExecutor(); // worker 0 taken: the pool executor continues with 1

    asio::any_io_executor poolExecutor = pool.poolExecutor();
    for (int i = 0; i < 4; ++i) {
        ThreadLog log;
        // dispatch would run inline on a blocking executor; this one must still post
        asio::dispatch(poolExecutor, [&] { log.record(); });
        // Pieces 0 to 3 must land on workers 1, 2, 0 and 1.
        EXPECT_EQ(log.waitFor(1).at(0), worker[(1 + i) % 3]) << "piece " << i;
    }
    // One pick above and four posts make five steps of the counter, so the next is worker 5 % 3 =
    // 2.
    EXPECT_TRUE(pool.nextExecutor() == pool.executor(2));
    EXPECT_TRUE(&asio::query(poolExecutor, asio::execution::context) == &pool);
    EXPECT_TRUE(pool.poolExecutor() == poolExecutor);
}

TEST(ThreadPool, CoroutineStaysOnItsWorker)
{
    ThreadPool pool(2);
    ThreadLog log;
    asio::co_spawn(pool.executor(0), [&]() -> asio::awaitable<void> {
        log.record();
        // a timer of the other worker completes there, the coroutine resumes here
        asio::steady_timer timer(pool.executor(1), std::chrono::milliseconds(1));
        co_await timer.async_wait(asio::use_awaitable);
        log.record();
    }, asio::detached);
    // The coroutine uses log and pool by reference, so both records must be in before the test
    // goes on.
    auto threads = log.waitFor(2);
    EXPECT_EQ(threads[0], threads[1]);
    EXPECT_EQ(threads[0], threadOf(pool.executor(0)));
}

TEST(ThreadPool, DestructionStopsBusyWorkersAndDestroysQueuedWork)
{
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> watch = witness;
    {
        // Declared before the pool and so destroyed after it: the coroutines refer to this log.
        ThreadLog started;
        ThreadPool pool(2);
        // Each coroutine waits forever on a timer of the other worker, so destroying
        // one worker's queue touches the other's: the pool must tear down in a safe order.
        for (std::size_t i = 0; i < 2; ++i)
            asio::co_spawn(pool.executor(i), [&, i, keep = witness]() -> asio::awaitable<void> {
                asio::steady_timer timer(pool.executor(1 - i), asio::steady_timer::time_point::max());
                started.record();
                boost::system::error_code ignored;
                co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
            }, asio::detached);
        started.waitFor(2);
        // Whether worker 0 runs this first or it is destroyed in the queue, its copy of the
        // witness must be released.
        asio::post(pool.executor(0), [keep = witness] {});
        // Drops the test's own reference, so that watch depends on the copies held by the work
        // alone.
        witness.reset();
    }
    EXPECT_TRUE(watch.expired()) << "work still queued at destruction must be destroyed, not leaked";
}
