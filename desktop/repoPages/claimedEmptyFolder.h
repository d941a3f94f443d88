#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace vantor::desktop {

/**
 * An empty folder the user gave a clone, held open from the moment the clone
 * starts, so that what a failed clone wrote can be taken out of it again and
 * nothing else: not a folder, or a link to one, put in its place meanwhile,
 * and not what the user put into it meanwhile.
 *
 * Everything is done relative to the descriptor held: no path is looked up
 * again once the folder has been recognised, and nothing inside it is
 * reached through a link (linkSafeFolders). Holding the folder open also
 * keeps its inode number from going to another folder while the clone runs.
 * Movable, not copyable; the descriptor closes with the object.
 */
class ClaimedEmptyFolder {
public:
    /**
     * The folder at `path` when it is a folder itself (a link to one is not
     * claimed) with nothing in it; none otherwise, or when in any doubt.
     */
    static std::optional<ClaimedEmptyFolder> claim(const std::filesystem::path& path);

    ClaimedEmptyFolder(ClaimedEmptyFolder&& other) noexcept;
    ClaimedEmptyFolder& operator=(ClaimedEmptyFolder&&) = delete;
    ClaimedEmptyFolder(const ClaimedEmptyFolder&) = delete;
    ClaimedEmptyFolder& operator=(const ClaimedEmptyFolder&) = delete;
    ~ClaimedEmptyFolder();

    /** `path` still names this folder: the same device and inode, and no link at its end. */
    bool isAt(const std::filesystem::path& path) const;

    /** The folder's descriptor, for steps within it (linkSafeFolders); the object keeps it. */
    int descriptor() const { return m_descriptor; }

private:
    ClaimedEmptyFolder(int descriptor, dev_t device, ino_t inode);

    int m_descriptor = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace vantor::desktop
