#pragma once

// An executor that counts the work outstanding on it: a test hands it to the
// code under test in place of the UI executor and waits until every
// completion bound to it has been handed over.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/require.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace vantor::testing {

/**
 * Runs work on the executor it wraps, unchanged, and counts the copies that
 * keep work outstanding: a coroutine spawned with its completion bound to
 * this executor holds one from its start until the completion has been
 * handed over, so zero means no such completion is on its way. Work posted
 * without one (a plain post) is not counted: it waits in the wrapped
 * executor's queue already. The wrapped executor must be never-blocking.
 */
class CountingExecutor {
public:
    // A template: a conversion to any_io_executor, considered for a copy, would ask whether this is an executor.
    template<typename Inner>
        requires(!std::is_same_v<std::decay_t<Inner>, CountingExecutor>)
    explicit CountingExecutor(Inner inner)
        : m_shared(std::make_shared<Shared>(boost::asio::any_io_executor(std::move(inner))))
    {
    }
    CountingExecutor(const CountingExecutor& other) noexcept
        : m_shared(other.m_shared)
        , m_tracked(other.m_tracked)
    {
        if (m_tracked)
            ++m_shared->count;
    }
    CountingExecutor(CountingExecutor&& other) noexcept
        : m_shared(other.m_shared)
        , m_tracked(std::exchange(other.m_tracked, false))
    {
    }
    CountingExecutor& operator=(CountingExecutor other) noexcept
    {
        std::swap(m_shared, other.m_shared);
        std::swap(m_tracked, other.m_tracked);
        return *this;
    }
    ~CountingExecutor()
    {
        if (m_tracked)
            --m_shared->count;
    }

    /** The work outstanding on this executor and every copy of it. */
    std::size_t outstanding() const { return m_shared->count.load(); }

    boost::asio::execution_context& query(boost::asio::execution::context_t) const noexcept
    {
        return boost::asio::query(m_shared->inner, boost::asio::execution::context);
    }
    static constexpr boost::asio::execution::blocking_t query(boost::asio::execution::blocking_t) noexcept
    {
        return boost::asio::execution::blocking.never;
    }

    CountingExecutor require(boost::asio::execution::blocking_t::never_t) const { return *this; }
    CountingExecutor prefer(boost::asio::execution::blocking_t::possibly_t) const { return *this; }
    CountingExecutor prefer(boost::asio::execution::relationship_t::fork_t) const { return *this; }
    CountingExecutor prefer(boost::asio::execution::relationship_t::continuation_t) const { return *this; }
    CountingExecutor prefer(boost::asio::execution::outstanding_work_t::tracked_t) const { return withTracking(true); }
    CountingExecutor prefer(boost::asio::execution::outstanding_work_t::untracked_t) const { return withTracking(false); }

    template<typename Work>
    void execute(Work&& work) const
    {
        m_shared->inner.execute(std::forward<Work>(work));
    }

    bool operator==(const CountingExecutor& other) const noexcept
    {
        return m_shared == other.m_shared && m_tracked == other.m_tracked;
    }

private:
    struct Shared {
        explicit Shared(boost::asio::any_io_executor wrapped)
            : inner(std::move(wrapped))
        {
        }
        const boost::asio::any_io_executor inner;
        std::atomic<std::size_t> count = 0;
    };

    CountingExecutor withTracking(bool tracked) const
    {
        CountingExecutor copy(m_shared, tracked);
        return copy;
    }
    CountingExecutor(std::shared_ptr<Shared> shared, bool tracked)
        : m_shared(std::move(shared))
        , m_tracked(tracked)
    {
        if (m_tracked)
            ++m_shared->count;
    }

    std::shared_ptr<Shared> m_shared;
    bool m_tracked = false;
};

// An any_io_executor keeps an executor this small in place. A larger one goes
// to the heap behind a count that is released with a fence, which the thread
// sanitizer does not model: every copy dropped on a worker before the UI
// thread's last one was reported as a race with its free.
static_assert(sizeof(CountingExecutor) <= sizeof(std::shared_ptr<void>) + sizeof(void*)
                  && alignof(CountingExecutor) <= alignof(std::shared_ptr<void>),
              "an any_io_executor must hold a CountingExecutor in place");

} // namespace vantor::testing
