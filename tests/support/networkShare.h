#pragma once

#include "tests/support/fuseMount.h"

#include <filesystem>
#include <string>

namespace vantor::testing {

/**
 * A folder on a FUSE file system that behaves as some network file systems
 * (NFS, and FUSE ones) do: it has no hard links, its rename knows no
 * RENAME_NOREPLACE, and it grants an exclusive flock only to a file open for
 * writing, as NFS does, where such a lock is a POSIX write lock. Everything
 * else passes through to a folder of its own. Served by the program
 * vantor-network-share (built next to the test programs where libfuse3 is
 * installed); the destructor unmounts it and removes what it held.
 */
class NetworkShare {
public:
    NetworkShare();

    /** Empty when the share is mounted; otherwise why it is not, for a test to skip with. */
    const std::string& unavailable() const { return m_unavailable; }
    /** The root of the share. */
    const std::filesystem::path& path() const { return m_mount.path(); }

private:
    FuseMount m_mount;
    std::string m_unavailable;
};

} // namespace vantor::testing
