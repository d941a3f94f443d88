/*
 * Opens a folder without following a link at its end, keeps the descriptor with its device and
 * inode numbers only when the folder is empty, and later recognises it by opening a path afresh
 * and comparing those numbers.
 */
#include "desktop/repoPages/claimedEmptyFolder.h"

#include "common/uniqueFd.h"
#include "desktop/repoPages/linkSafeFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace vantor::desktop {

std::optional<ClaimedEmptyFolder> ClaimedEmptyFolder::claim(const std::filesystem::path& path)
{
    UniqueFd folder(openFolderItself(path));
    struct stat status {};
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0)
        return std::nullopt;
    const auto names = namesInFolder(folder.get());
    // Without a listing nobody knows that the folder is empty, so it is refused like a filled one;
    // UniqueFd closes the descriptor on this return.
    if (!names || !names->empty())
        return std::nullopt;
    return ClaimedEmptyFolder(folder.release(), status.st_dev, status.st_ino);
}

ClaimedEmptyFolder::ClaimedEmptyFolder(int descriptor, dev_t device, ino_t inode)
    : m_descriptor(descriptor)
    , m_device(device)
    , m_inode(inode)
{
}

// The source is left with -1, so its destructor closes nothing and its isAt() answers false.
ClaimedEmptyFolder::ClaimedEmptyFolder(ClaimedEmptyFolder&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_device(other.m_device)
    , m_inode(other.m_inode)
{
}

ClaimedEmptyFolder::~ClaimedEmptyFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool ClaimedEmptyFolder::isAt(const std::filesystem::path& path) const
{
    const UniqueFd folder(openFolderItself(path));
    struct stat status {};
    return m_descriptor >= 0 && folder.get() >= 0 && ::fstat(folder.get(), &status) == 0 && status.st_dev == m_device
        && status.st_ino == m_inode;
}

} // namespace vantor::desktop
