/*
 * Mounts the share and turns a failed mount into a reason for skipping a test.
 */
#include "tests/support/networkShare.h"

namespace vantor::testing {

NetworkShare::NetworkShare()
    : m_mount("vantor-network-share", { "files" })
{
    if (!m_mount.unavailable().empty())
        m_unavailable = "no network share here: " + m_mount.unavailable();
}

} // namespace vantor::testing
