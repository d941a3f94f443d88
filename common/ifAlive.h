#pragma once

#include <memory>
#include <utility>

namespace vantor {

/**
 * Wraps a completion owned by an object that may be destroyed before the
 * completion runs. The owner keeps a std::shared_ptr<bool> alive flag and drops
 * it in its destructor; the wrapped callable forwards its arguments only while
 * the flag exists and otherwise does nothing.
 *
 * The check is made when the completion runs, so run it on the thread that
 * destroys the owner (the UI thread, through the UI executor):
 *
 *     asio::co_spawn(worker, loadSnapshot(path),
 *         asio::bind_executor(m_uiExecutor, ifAlive(m_alive, [this](std::exception_ptr error, RepoSnapshot s) {
 *             showSnapshot(error, std::move(s));
 *         })));
 */
template<typename Callable>
auto ifAlive(std::weak_ptr<bool> alive, Callable callable)
{
    return [alive = std::move(alive), callable = std::move(callable)](auto&&... arguments) mutable {
        if (!alive.expired())
            callable(std::forward<decltype(arguments)>(arguments)...);
    };
}

} // namespace vantor
