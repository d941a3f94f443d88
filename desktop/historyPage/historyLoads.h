#pragma once

// How the history page runs its loads: a loader task on a worker, its
// completion posted to the UI executor, optionally stoppable through a
// cancellation signal of its own.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include <exception>
#include <memory>
#include <utility>

namespace vantor::desktop {

/**
 * Spawns `task` on `worker`; `completion` (exception, result) runs on `ui`.
 * `keepAlive` (the loader that made the task) lives until the completion has
 * run or been dropped, so a page destroyed mid-load never pulls the loader
 * out from under its running task.
 * With a signal, emitting it stops the task. A signal serves one task only:
 * an Asio slot holds a single handler, so a second task bound to the same
 * signal would silently take the first one's place.
 */
template<typename Result, typename Completion>
void spawnLoad(const boost::asio::any_io_executor& worker, const boost::asio::any_io_executor& ui,
    std::shared_ptr<const void> keepAlive, boost::asio::awaitable<Result> task,
    std::shared_ptr<boost::asio::cancellation_signal> signal, Completion completion)
{
    // The completion keeps the signal too: its slot must outlive the task.
    auto keep = [keepAlive = std::move(keepAlive), signal, completion = std::move(completion)](
                    std::exception_ptr error, Result result) mutable { completion(error, std::move(result)); };
    if (signal) {
        boost::asio::co_spawn(worker, std::move(task),
            boost::asio::bind_cancellation_slot(signal->slot(), boost::asio::bind_executor(ui, std::move(keep))));
        return;
    }
    boost::asio::co_spawn(worker, std::move(task), boost::asio::bind_executor(ui, std::move(keep)));
}

/**
 * Emits a terminal cancellation on the worker that runs the task bound to
 * `signal`: the slot is not thread-safe, so it is only touched there.
 */
inline void stopLoad(const boost::asio::any_io_executor& worker, const std::shared_ptr<boost::asio::cancellation_signal>& signal)
{
    if (!signal || !worker)
        return;
    boost::asio::post(worker, [signal] { signal->emit(boost::asio::cancellation_type::terminal); });
}

} // namespace vantor::desktop
