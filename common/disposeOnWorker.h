#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vantor {

/**
 * Destroys `things` on `worker`: freeing the millions of rows of a history,
 * or the thousands of strings of a large record, there spares the UI thread.
 * Without a worker they die here.
 */
template<typename... Things>
void disposeOnWorker(const boost::asio::any_io_executor& worker, Things&&... things)
{
    auto owned = std::make_shared<std::tuple<std::decay_t<Things>...>>(std::forward<Things>(things)...);
    if (worker)
        boost::asio::post(worker, [owned = std::move(owned)]() mutable { owned.reset(); });
}

} // namespace vantor
