/*
 * Keeps at most one pending request per channel and queues the channel itself with the executor.
 * Submitting replaces a request still pending, while cancelling or destroying withdraws it. The
 * executor's mutex guards both the queue and the channel's counters, whose difference tells
 * whether an answer is due.
 */
#include "common/pathCheckChannel.h"

#include "common/pathCheckState.h"

namespace vantor {

PathCheckChannel::PathCheckChannel(PathCheckExecutor& executor, boost::asio::any_io_executor answerExecutor)
    : m_executor(executor.m_state)
    , m_channel(std::make_shared<PathCheckExecutor::ChannelState>())
{
    m_channel->answerExecutor = std::move(answerExecutor);
}

PathCheckChannel::~PathCheckChannel()
{
    PathCheckExecutor::Request dropped; // destroyed outside the lock
    std::lock_guard lock(m_executor->mutex);
    m_channel->closed = true;
    dropped = std::exchange(m_channel->request, nullptr);
    if (m_channel->queued) {
        std::erase(m_executor->waiting, m_channel);
        m_channel->queued = false;
    }
}

void PathCheckChannel::submit(PathCheckExecutor::Request request)
{
    PathCheckExecutor::Request replaced;
    {
        std::lock_guard lock(m_executor->mutex);
        ++m_channel->asked;
        if (m_executor->stopping)
            return;
        replaced = std::exchange(m_channel->request, std::move(request));
        // A channel already queued keeps its place and only its request is swapped, so it never
        // stands in the queue twice.
        if (!m_channel->queued) {
            m_channel->queued = true;
            m_executor->waiting.push_back(m_channel);
        }
    }
    m_executor->wake.notify_one();
}

void PathCheckChannel::cancel()
{
    // Declared before the lock, so it is destroyed after the unlock.
    PathCheckExecutor::Request dropped;
    std::lock_guard lock(m_executor->mutex);
    // Both counters meet on a fresh number: asked 3 and settled 2 both become 4.
    m_channel->settled = ++m_channel->asked;
    dropped = std::exchange(m_channel->request, nullptr);
    if (m_channel->queued) {
        std::erase(m_executor->waiting, m_channel);
        m_channel->queued = false;
    }
}

bool PathCheckChannel::isWaiting() const
{
    std::lock_guard lock(m_executor->mutex);
    return m_channel->settled != m_channel->asked;
}

} // namespace vantor
