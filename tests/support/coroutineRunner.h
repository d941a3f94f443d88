#pragma once

// Driving coroutines from a test: on the test's own event loop, to the end.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace vantor::testing {

/** The end of one coroutine: its value, or what it threw; `done` stays false when it never ended. */
template<typename T>
struct Completion {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

/**
 * Runs `task` on `io` until the loop has no more work, then makes `io` ready
 * to run again. `cancel`, when given, is bound to the task.
 */
template<typename T>
Completion<T> runToEnd(boost::asio::io_context& io, boost::asio::awaitable<T> task,
                       boost::asio::cancellation_signal* cancel = nullptr)
{
    Completion<T> completion;
    auto handler = [&completion](std::exception_ptr error, T value) {
        completion.done = true;
        completion.error = error;
        if (!error)
            completion.value = std::move(value);
    };
    if (cancel)
        boost::asio::co_spawn(io, std::move(task), boost::asio::bind_cancellation_slot(cancel->slot(), handler));
    else
        boost::asio::co_spawn(io, std::move(task), handler);
    io.run();
    io.restart();
    return completion;
}

/** Runs `task` to its end on an event loop of its own; returns its value or rethrows what it threw. */
template<typename T>
T runSync(boost::asio::awaitable<T> task)
{
    boost::asio::io_context io;
    Completion<T> completion = runToEnd(io, std::move(task));
    if (completion.error)
        std::rethrow_exception(completion.error);
    if (!completion.done)
        throw std::logic_error("the coroutine was left waiting when its event loop ran out of work");
    return std::move(*completion.value);
}

/**
 * runSync for a task that might wait for ever: cancelled when it has not ended
 * after `safetyNet`, it then fails with std::logic_error whatever it did once
 * cancelled, so the test fails instead of hanging. The limit is no measure of
 * speed: make it generous.
 */
template<typename T>
T runSyncWithin(boost::asio::awaitable<T> task, std::chrono::seconds safetyNet)
{
    boost::asio::io_context io;
    boost::asio::cancellation_signal cancel;
    boost::asio::steady_timer net(io, safetyNet);
    bool netCaught = false;
    net.async_wait([&](boost::system::error_code error) {
        if (error)
            return;
        netCaught = true;
        cancel.emit(boost::asio::cancellation_type::terminal);
    });
    Completion<T> completion;
    boost::asio::co_spawn(io, std::move(task),
                          boost::asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr error, T value) {
                              completion.done = true;
                              completion.error = error;
                              if (!error)
                                  completion.value = std::move(value);
                              net.cancel();
                          }));
    io.run();
    if (netCaught)
        throw std::logic_error("the coroutine still waited after " + std::to_string(safetyNet.count()) + " s");
    if (completion.error)
        std::rethrow_exception(completion.error);
    if (!completion.done)
        throw std::logic_error("the coroutine was left waiting when its event loop ran out of work");
    return std::move(*completion.value);
}

} // namespace vantor::testing
