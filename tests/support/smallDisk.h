#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vantor::testing {

/**
 * A small file system of its own (tmpfs), mounted while it lives on a folder
 * outside every sandbox, so that no clean-up walks into it: a test fills it to
 * its last block, as a full disk, and frees it again. Mounting takes the right
 * to (CI runs as root); where the machine gives none, unavailable() says why,
 * for the test to skip. The destructor unmounts it, with all it holds.
 */
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes = std::size_t(8) << 20);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    /** Empty when it is mounted; otherwise why it is not. */
    const std::string& unavailable() const { return m_unavailable; }
    /** Where it is mounted. */
    const std::filesystem::path& path() const { return m_mountPoint; }

    /**
     * Takes every block left but `room` bytes, in a file of its own: from then
     * on a write that needs a block past them fails with ENOSPC. A file
     * written since it was made may still grow into the rest of its last block.
     */
    void fill(std::size_t room = 0);
    /** Gives back what fill() took. */
    void free();

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_mountPoint;
    bool m_mounted = false;
    std::string m_unavailable;
};

} // namespace vantor::testing
