#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vantor {

/**
 * A few threads of their own for questions about a path the user typed or
 * chose: does the folder exist, which working tree holds it. On a hung
 * network share such a question waits until the share answers, which may be
 * never; it then holds one of these threads, never the UI thread and never a
 * worker of the pool that loads repositories.
 *
 * Checks are asked through a PathCheckChannel, which keeps at most one
 * request waiting: however long the threads stay held, requests cannot pile
 * up, and a free thread always takes the newest.
 *
 * The destructor does not wait for a check the file system holds: its thread
 * is let go and ends once the check returns, delivering nothing. Threads at
 * rest are joined. Channels may outlive the executor; they then ask in vain.
 */
class PathCheckExecutor {
public:
    /** Starts `threadCount` threads (at least one). */
    explicit PathCheckExecutor(std::size_t threadCount = 2);
    ~PathCheckExecutor();

    PathCheckExecutor(const PathCheckExecutor&) = delete;
    PathCheckExecutor& operator=(const PathCheckExecutor&) = delete;

    std::size_t threadCount() const { return m_threads.size(); }

private:
    friend class PathCheckChannel;
    using Request = std::function<std::function<void()>()>; // runs the check, returns the delivery of its answer
    struct State;
    struct ChannelState;

    void run(std::size_t index);

    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_threads;
};

} // namespace vantor
