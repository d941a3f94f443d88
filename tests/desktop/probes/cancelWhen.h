#pragma once

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace vantor::testing {

/**
 * Emits a terminal cancellation on `cancel` as soon as `ready` holds, checked
 * every few milliseconds on `io` itself (no thread, no fixed sleep). The
 * signal must outlive the loop's run.
 */
inline void cancelWhen(boost::asio::io_context& io, boost::asio::cancellation_signal& cancel, std::function<bool()> ready)
{
    auto poll = std::make_shared<boost::asio::steady_timer>(io);
    auto check = std::make_shared<std::function<void()>>();
    *check = [poll, check, &cancel, ready = std::move(ready)] {
        if (ready()) {
            cancel.emit(boost::asio::cancellation_type::terminal);
            *check = nullptr; // ends the cycle of the two shared pointers
            return;
        }
        poll->expires_after(std::chrono::milliseconds(5));
        poll->async_wait([check](auto) {
            if (auto next = *check) // a copy: the stored one may be cleared while it runs
                next();
        });
    };
    auto first = *check;
    first();
}

} // namespace vantor::testing
