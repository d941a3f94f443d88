#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace vantor::testing {

/**
 * Stands in for the UI thread's post queue: any thread posts, the test thread
 * drains. waitFor() gives up after a generous time so a broken test fails
 * instead of hanging.
 */
class TestQueue {
public:
    void post(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
        m_changed.notify_all();
    }

    std::size_t size()
    {
        std::lock_guard lock(m_mutex);
        return m_queue.size();
    }

    bool waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_queue.size() >= count; });
    }

    /** Drops what is queued without running it. */
    void clear()
    {
        std::deque<std::function<void()>> dropped;
        std::lock_guard lock(m_mutex);
        dropped.swap(m_queue);
    }

    /** Runs what is queued now, in order; work queued meanwhile waits for the next drain. */
    std::size_t drain()
    {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(m_mutex);
            batch.swap(m_queue);
        }
        for (auto& work : batch)
            work();
        return batch.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
};

} // namespace vantor::testing
