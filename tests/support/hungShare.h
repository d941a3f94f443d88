#pragma once

#include "tests/support/fuseMount.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace vantor::testing {

/**
 * A FUSE file system that stops answering one level down, as a network share
 * that stopped answering: every name at its root is a folder, and whoever
 * asks for a name inside such a folder waits in the kernel, where no signal
 * ends the wait, until the share goes. The kernel asks one name at a time in
 * a folder: each check that is to reach the share needs a folder of its own. It is mounted by the program
 * vantor-hung-share (built next to the test programs where libfuse3 is
 * installed) on a folder of its own outside every sandbox, so that no clean-up
 * walks into it. stop() and the destructor end it, which lets every process
 * waiting in it go, and unmount it, also after a failed test; the program
 * ends with the test program too.
 */
class HungShare {
public:
    HungShare();
    ~HungShare() = default;
    HungShare(const HungShare&) = delete;
    HungShare& operator=(const HungShare&) = delete;

    /** Empty when the share is mounted; otherwise why it is not, for a test to skip with. */
    const std::string& unavailable() const { return m_unavailable; }
    /** The root of the share: anything inside its folders hangs. */
    const std::filesystem::path& path() const { return m_mount.path(); }

    /** How many lookups inside its folders the share has been asked for, and left unanswered. */
    std::size_t heldLookups() const;
    /** Waits (up to a generous limit) until the share holds `count` lookups. */
    bool waitForHeldLookups(std::size_t count) const;

    /** Ends the share now: every lookup it held fails. */
    void stop() { m_mount.stop(); }
    /** Asks the share to end, from any thread, while nobody stops it: every lookup it held fails once it has gone. */
    void askToEnd() const { m_mount.askToEnd(); }

private:
    FuseMount m_mount;
    std::string m_unavailable;
};

} // namespace vantor::testing
