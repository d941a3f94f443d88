#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution_context.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace vantor {

/**
 * The worker threads that every background coroutine runs on. Each worker is
 * one thread running its own event loop, so a coroutine spawned on a worker's
 * executor runs every step on that thread.
 *
 * Workers are handed out round-robin: nextExecutor() for coroutines (spawn on
 * it and the coroutine stays there), poolExecutor() for single pieces of work
 * (each one posted to the next worker; do not spawn coroutines on it, their
 * steps would wander between threads).
 *
 * All members may be called from any thread while the pool exists. The
 * destructor stops every worker, joins it and then destroys the work that was
 * still queued; it must not run on a worker.
 */
class ThreadPool : public boost::asio::execution_context {
public:
    /** Starts numThreads workers; throws std::invalid_argument when it is 0. */
    explicit ThreadPool(std::size_t numThreads);
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /** The executor of worker `index`; std::out_of_range when index >= size(). */
    boost::asio::any_io_executor executor(std::size_t index) const;

    /** The executor of the next worker in round-robin order. */
    boost::asio::any_io_executor nextExecutor();

    /** An executor that posts each piece of work to nextExecutor(); never runs work inline. */
    boost::asio::any_io_executor poolExecutor();

    std::size_t size() const noexcept { return m_workers.size(); }

private:
    class Worker;

    std::vector<std::unique_ptr<Worker>> m_workers;
    std::atomic<std::size_t> m_counter {0};
};

} // namespace vantor
