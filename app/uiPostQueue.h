#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace vantor {

/**
 * Work handed to the UI thread: any thread posts, the UI thread runs it in
 * order. After close() further work is dropped without running. Stands in for
 * the UI framework's post queue until its message loop exists.
 */
class UiPostQueue {
public:
    /** Any thread. An empty function, or any work after close(), is dropped. */
    void post(std::function<void()> work);

    /** UI thread: runs the work queued now, in order; work posted meanwhile waits for the next call. */
    std::size_t runPending();

    /** Drops what is queued and everything posted from now on. */
    void close();

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
    bool m_closed = false;
};

} // namespace vantor
