/*
 * Callers' functions wait in a mutex-guarded deque and are run or destroyed only with the mutex
 * released.
 */
#include "app/uiPostQueue.h"

namespace vantor {

void UiPostQueue::post(std::function<void()> work)
{
    if (!work)
        return;
    std::lock_guard lock(m_mutex);
    if (!m_closed)
        m_queue.push_back(std::move(work));
}

std::size_t UiPostQueue::runPending()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        // Emptying the queue in one swap lets work call post() or close() without deadlocking.
        batch.swap(m_queue);
    }
    // A close() during this loop does not stop the batch.
    for (auto& work : batch)
        work();
    return batch.size();
}

void UiPostQueue::close()
{
    std::deque<std::function<void()>> dropped; // destroyed outside the lock: destructors may post
    // Declared after dropped, so it unlocks first.
    std::lock_guard lock(m_mutex);
    m_closed = true;
    dropped.swap(m_queue);
}

} // namespace vantor
