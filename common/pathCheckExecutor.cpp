#include "common/pathCheckExecutor.h"

#include "common/pathCheckState.h"
#include "glimra/common/logging.h"
#include "glimra/common/programThread.h"

#include <boost/asio/post.hpp>

#include <exception>
#include <string>

namespace vantor {

PathCheckExecutor::PathCheckExecutor(std::size_t threadCount)
    : m_state(std::make_shared<State>())
{
    if (threadCount == 0)
        threadCount = 1;
    m_state->busy.assign(threadCount, false);
    for (std::size_t i = 0; i < threadCount; ++i)
        m_threads.push_back(glimra::startThread("path check " + std::to_string(i), [this, i] { run(i); }));
}

PathCheckExecutor::~PathCheckExecutor()
{
    std::vector<bool> busy;
    std::deque<std::shared_ptr<ChannelState>> dropped; // their requests are destroyed outside the lock
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        dropped.swap(m_state->waiting);
        for (const auto& channel : dropped)
            channel->queued = false;
        busy = m_state->busy;
    }
    m_state->wake.notify_all();
    // A thread at rest sees `stopping` and ends. One still in its check may wait on the file system for
    // ever: let it go; it holds the shared state and ends, delivering nothing, once the check returns.
    for (std::size_t i = 0; i < m_threads.size(); ++i) {
        if (busy[i])
            m_threads[i].detach();
        else
            m_threads[i].join();
    }
}

void PathCheckExecutor::run(std::size_t index)
{
    // The thread keeps the state: a detached thread outlives the executor.
    const std::shared_ptr<State> state = m_state;
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->stopping || !state->waiting.empty(); });
        if (state->stopping)
            return;
        std::shared_ptr<ChannelState> channel = std::move(state->waiting.front());
        state->waiting.pop_front();
        channel->queued = false;
        PathCheckExecutor::Request request = std::exchange(channel->request, nullptr);
        const std::uint64_t generation = channel->asked;
        state->busy[index] = true;
        lock.unlock();

        std::function<void()> deliver;
        try {
            deliver = request();
        } catch (const std::exception& error) {
            glimra::logError() << "PathCheckExecutor: a check threw: " << error.what();
        } catch (...) {
            glimra::logError() << "PathCheckExecutor: a check threw a non-standard exception";
        }
        request = nullptr;

        lock.lock();
        state->busy[index] = false;
        if (state->stopping)
            return;
        if (!deliver)
            continue;
        // Posted under the lock: once the destructor has set `stopping`, nothing reaches the answer
        // executor, whose context may go right after the executor.
        boost::asio::post(channel->answerExecutor, [state, channel, generation, deliver = std::move(deliver)] {
            {
                std::lock_guard answerLock(state->mutex);
                if (channel->closed || channel->asked != generation)
                    return;
                channel->settled = generation;
            }
            deliver();
        });
    }
}

} // namespace vantor
