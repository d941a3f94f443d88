/*
 * Follows the hung share through its program's output, where each "lookup" line is one caller left
 * waiting.
 */
#include "tests/support/hungShare.h"

#include <chrono>
#include <thread>

namespace vantor::testing {

HungShare::HungShare()
    : m_mount("vantor-hung-share")
{
    if (!m_mount.unavailable().empty())
        m_unavailable = "no hung share here: " + m_mount.unavailable();
}

std::size_t HungShare::heldLookups() const
{
    return linesStartingWith(m_mount.out(), "lookup ");
}

bool HungShare::waitForHeldLookups(std::size_t count) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Counts again every 5 ms and gives up after 60 seconds; a count of 0 is met at once.
    while (heldLookups() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace vantor::testing
