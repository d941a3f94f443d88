#pragma once

// RunningLoads: the loads of one kind a page may have on their way at once,
// held so that the page can stop them together.

#include <boost/asio/any_io_executor.hpp>

#include <memory>
#include <utility>
#include <vector>

namespace boost::asio {
class cancellation_signal;
}

namespace vantor::desktop {

/**
 * A page may start a load while another of the same kind still runs (a
 * reload asked during a reload), and a signal serves one task only: each load
 * takes a signal of its own here. The set holds the signals weakly; the
 * completion of a load owns its signal (spawnLoad), so a load that has
 * landed leaves the set by itself.
 */
class RunningLoads {
public:
    /** A new signal for a load about to start on `worker`. */
    std::shared_ptr<boost::asio::cancellation_signal> add(boost::asio::any_io_executor worker);
    /** Stops every load still on its way: its git ends, and its completion runs with the cancellation. */
    void stopAll();

private:
    std::vector<std::pair<boost::asio::any_io_executor, std::weak_ptr<boost::asio::cancellation_signal>>> m_loads;
};

} // namespace vantor::desktop
