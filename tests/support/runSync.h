#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <optional>

namespace vantor::testing {

/** Runs one coroutine to its end on a private event loop; rethrows what it threw. */
template<typename T>
T runSync(boost::asio::awaitable<T> task)
{
    boost::asio::io_context io;
    std::optional<T> value;
    std::exception_ptr failure;
    boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr error, T result) {
        failure = error;
        if (!error)
            value = std::move(result);
    });
    io.run();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

} // namespace vantor::testing
