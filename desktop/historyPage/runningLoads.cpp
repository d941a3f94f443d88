/*
 * Gives each load its own cancellation signal and keeps it weakly beside the load's executor, so
 * that stopAll can reach the loads still on their way.
 */
#include "desktop/historyPage/runningLoads.h"

#include "desktop/historyPage/historyLoads.h"

namespace vantor::desktop {

std::shared_ptr<boost::asio::cancellation_signal> RunningLoads::add(boost::asio::any_io_executor worker)
{
    // Entries of landed loads are dropped here, so the list does not grow from one stopAll to the
    // next.
    std::erase_if(m_loads, [](const auto& load) { return load.second.expired(); });
    auto signal = std::make_shared<boost::asio::cancellation_signal>();
    m_loads.emplace_back(std::move(worker), signal);
    return signal;
}

void RunningLoads::stopAll()
{
    for (const auto& [worker, load] : m_loads)
        stopLoad(worker, load.lock());
    m_loads.clear();
}

} // namespace vantor::desktop
