#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * An empty folder the user gave a clone, held open from the moment the clone
 * starts, so that what a failed clone wrote can be taken out of it again and
 * nothing else: not a folder, or a link to one, put in its place meanwhile,
 * and not what the user put into it meanwhile.
 *
 * Everything is done relative to the descriptor held: no path is looked up
 * again once the folder has been recognised, and a link inside it is removed
 * as a link, never followed. Holding the folder open also keeps its inode
 * number from going to another folder while the clone runs. Movable, not
 * copyable; the descriptor closes with the object.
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

    /** The names of the entries in the folder now; empty when it cannot be read. */
    std::vector<std::string> entries() const;

    /** The folder holds a folder (not a link to one) named `name`. */
    bool holdsFolder(std::string_view name) const;

    /**
     * Removes the entry `name` of the folder: a folder with everything in it,
     * anything else (a file, a link) unlinked; links inside are removed, never
     * followed. A name with a slash, "." or ".." is refused. Gives what
     * stopped it, when something did: what could be removed is gone, the
     * rest stays.
     */
    std::optional<std::string> remove(const std::string& name) const;

private:
    ClaimedEmptyFolder(int descriptor, dev_t device, ino_t inode);

    int m_descriptor = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace vantor::desktop
