#include "common/threadPool.h"

#include "glimra/common/programThread.h"
#include "glimra/common/logging.h"

#include <boost/asio/execution.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <pthread.h>
#include <sched.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace vantor {

namespace asio = boost::asio;

namespace {

/**
 * A worker woken by a post lands on the poster's CPU, and a normal thread
 * preempts the one running there: the UI thread, posting work while a history
 * streams, was switched out tens of times in a slice of a few milliseconds,
 * the kernel's time in it. A batch thread gets as much of the CPU but never
 * preempts on waking; what it starts (git) inherits that. Best effort.
 */
void runAsBackgroundWork()
{
    sched_param param {};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
}

} // namespace

class ThreadPool::Worker {
public:
    explicit Worker(std::size_t index)
        : m_work(m_context.get_executor())
        , m_thread(glimra::startThread("worker " + std::to_string(index), [this, index] { run(index); }))
    {
    }

    asio::any_io_executor executor() { return m_context.get_executor(); }

    void stop() { m_context.stop(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    // Destroys the queued work while every other worker's context still exists:
    // a queued coroutine may own timers or sockets of another worker.
    void destroyPendingWork() { m_context.destroyPendingWork(); }

private:
    // shutdown() is protected in execution_context; ~io_context calls it again harmlessly.
    class Context : public asio::io_context {
    public:
        Context()
            : asio::io_context(1)
        {
        }
        void destroyPendingWork() { shutdown(); }
    };

    void run(std::size_t index)
    {
        runAsBackgroundWork();
        for (;;) {
            try {
                m_context.run();
                return;
            } catch (const std::exception& error) {
                // A handler let an exception escape; keep the worker serving the others.
                glimra::logError() << "ThreadPool: task on worker " << index << " threw: " << error.what();
            } catch (...) {
                glimra::logError() << "ThreadPool: task on worker " << index << " threw a non-standard exception";
            }
        }
    }

    Context m_context;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::thread m_thread;
};

namespace {

// Posts each piece of work to the pool's next worker.
class PoolExecutor {
public:
    explicit PoolExecutor(ThreadPool* pool) noexcept
        : m_pool(pool)
    {
    }

    asio::execution_context& query(asio::execution::context_t) const noexcept { return *m_pool; }
    static constexpr asio::execution::blocking_t query(asio::execution::blocking_t) noexcept
    {
        return asio::execution::blocking.never;
    }

    PoolExecutor require(asio::execution::blocking_t::never_t) const noexcept { return *this; }
    PoolExecutor prefer(asio::execution::blocking_t::possibly_t) const noexcept { return *this; }
    PoolExecutor prefer(asio::execution::outstanding_work_t::tracked_t) const noexcept { return *this; }
    PoolExecutor prefer(asio::execution::outstanding_work_t::untracked_t) const noexcept { return *this; }
    PoolExecutor prefer(asio::execution::relationship_t::fork_t) const noexcept { return *this; }
    PoolExecutor prefer(asio::execution::relationship_t::continuation_t) const noexcept { return *this; }

    template<typename Function>
    void execute(Function&& function) const
    {
        asio::post(m_pool->nextExecutor(), std::forward<Function>(function));
    }

    bool operator==(const PoolExecutor&) const noexcept = default;

private:
    ThreadPool* m_pool;
};

} // namespace

ThreadPool::ThreadPool(std::size_t numThreads)
{
    if (numThreads == 0)
        throw std::invalid_argument("ThreadPool: numThreads must be greater than zero");
    m_workers.reserve(numThreads);
    for (std::size_t i = 0; i < numThreads; ++i)
        m_workers.push_back(std::make_unique<Worker>(i));
}

ThreadPool::~ThreadPool()
{
    for (auto& worker : m_workers)
        worker->stop();
    for (auto& worker : m_workers)
        worker->join();
    // Destroying a suspended coroutine posts its frame back to its own worker, which
    // may have been emptied already: a second pass destroys what the first one moved.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& worker : m_workers)
            worker->destroyPendingWork();
    m_workers.clear();
    shutdown();
}

asio::any_io_executor ThreadPool::executor(std::size_t index) const
{
    if (index >= m_workers.size())
        throw std::out_of_range("invalid vector subscript");
    return m_workers[index]->executor();
}

asio::any_io_executor ThreadPool::nextExecutor()
{
    std::size_t ticket = m_counter.fetch_add(1);
    return m_workers[ticket % m_workers.size()]->executor();
}

asio::any_io_executor ThreadPool::poolExecutor()
{
    return PoolExecutor(this);
}

} // namespace vantor
