#pragma once

#include <boost/asio/execution/blocking.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/execution/relationship.hpp>
#include <boost/asio/execution_context.hpp>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace vantor {

/**
 * The execution context of the UI thread. Its executor hands every piece of
 * work, as a std::function, to the post function given at construction; the
 * application's post function queues it for the UI thread's loop, which runs
 * queued work in order. Wrapped in boost::asio::any_io_executor this is the
 * "UI executor": bind background completions to it to get back to the UI thread.
 *
 * The executor is never-blocking: work never runs inside execute(), not even
 * when it is called on the UI thread (dispatch behaves like post).
 *
 * An executor does not keep its context alive. The context must outlive every
 * piece of work that may still be handed to it (the thread pool's workers
 * included), and the post function must be safe to call from any thread.
 */
class UiExecutionContext : public boost::asio::execution_context {
public:
    using PostFunction = std::function<void(std::function<void()>)>;

    class Executor;

    explicit UiExecutionContext(PostFunction post);
    ~UiExecutionContext();

    UiExecutionContext(const UiExecutionContext&) = delete;
    UiExecutionContext& operator=(const UiExecutionContext&) = delete;

    Executor executor() noexcept;

    /** Hands one callable to the post function; std::bad_function_call when there is none. */
    void post(std::function<void()> work) const { m_post(std::move(work)); }

private:
    PostFunction m_post;
};

class UiExecutionContext::Executor {
public:
    explicit Executor(UiExecutionContext* context) noexcept
        : m_context(context)
    {
    }

    boost::asio::execution_context& query(boost::asio::execution::context_t) const noexcept { return *m_context; }
    static constexpr boost::asio::execution::blocking_t query(boost::asio::execution::blocking_t) noexcept
    {
        return boost::asio::execution::blocking.never;
    }

    // The executor is never-blocking whatever is asked; the other properties don't apply.
    Executor require(boost::asio::execution::blocking_t::never_t) const noexcept { return *this; }
    Executor prefer(boost::asio::execution::blocking_t::possibly_t) const noexcept { return *this; }
    Executor prefer(boost::asio::execution::outstanding_work_t::tracked_t) const noexcept { return *this; }
    Executor prefer(boost::asio::execution::outstanding_work_t::untracked_t) const noexcept { return *this; }
    Executor prefer(boost::asio::execution::relationship_t::fork_t) const noexcept { return *this; }
    Executor prefer(boost::asio::execution::relationship_t::continuation_t) const noexcept { return *this; }

    template<typename Work>
    void execute(Work&& work) const
    {
        // Asio's work is move-only and std::function must be copyable: share it. It runs once.
        auto shared = std::make_shared<std::decay_t<Work>>(std::forward<Work>(work));
        m_context->post([shared] { std::move (*shared)(); });
    }

    bool operator==(const Executor&) const noexcept = default;

private:
    UiExecutionContext* m_context;
};

inline UiExecutionContext::Executor UiExecutionContext::executor() noexcept
{
    return Executor(this);
}

} // namespace vantor
