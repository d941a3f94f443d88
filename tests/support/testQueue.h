#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace vantor::testing {

/**
 * Stands in for the UI thread's post queue: any thread posts, the test thread
 * drains. The waits give up after a generous time so a broken test fails
 * instead of hanging.
 */
class TestQueue {
public:
    void post(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
        ++m_posted;
        m_changed.notify_all();
    }

    std::size_t size()
    {
        std::lock_guard lock(m_mutex);
        return m_queue.size();
    }

    /** Everything ever posted, run or not. */
    std::size_t posted()
    {
        std::lock_guard lock(m_mutex);
        return m_posted;
    }

    /** Waits (60 s at most) until at least `count` pieces of work are queued. */
    bool waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_queue.size() >= count; });
    }

    /** Waits until something is queued or `limit` has passed. */
    void waitForWork(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [this] { return !m_queue.empty(); });
    }

    /** Drops what is queued without running it. */
    void clear()
    {
        std::deque<std::function<void()>> dropped;
        std::lock_guard lock(m_mutex);
        dropped.swap(m_queue);
    }

    /**
     * Runs what is queued now, in order; work queued meanwhile waits for the
     * next drain. The hooks, when given, run around each piece of work: one
     * uninterrupted slice of the UI thread.
     */
    std::size_t drain(const std::function<void()>& eachStarts = {}, const std::function<void()>& eachEnded = {})
    {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(m_mutex);
            batch.swap(m_queue);
        }
        for (auto& work : batch) {
            if (eachStarts)
                eachStarts();
            work();
            if (eachEnded)
                eachEnded();
        }
        return batch.size();
    }

    /** Runs what is queued, waiting up to `limit` for something when nothing is. */
    std::size_t runFor(std::chrono::milliseconds limit)
    {
        waitForWork(limit);
        return drain();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    std::size_t m_posted = 0;
};

} // namespace vantor::testing
