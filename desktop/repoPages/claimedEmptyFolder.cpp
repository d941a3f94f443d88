#include "desktop/repoPages/claimedEmptyFolder.h"

#include "common/uniqueFd.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace vantor::desktop {

namespace {

/** The names in the folder open as `descriptor`, "." and ".." left out; none when it cannot be read. */
std::optional<std::vector<std::string>> namesInFolder(int descriptor)
{
    // fdopendir takes over the descriptor it is given: it reads a duplicate, from the start.
    const int listing = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (listing < 0)
        return std::nullopt;
    DIR* folder = ::fdopendir(listing);
    if (!folder) {
        ::close(listing);
        return std::nullopt;
    }
    ::rewinddir(folder); // a duplicate shares the offset of an earlier listing
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry)
            break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(folder);
    if (error != 0)
        return std::nullopt;
    return names;
}

std::string describeError(const std::string& name, int error)
{
    return name + ": " + std::strerror(error);
}

/** Removes `name` in the folder open as `parent`, a folder with all it holds; links are unlinked, never followed. */
std::optional<std::string> removeEntryAt(int parent, const std::string& name)
{
    // A folder refuses plain unlinking (EISDIR); anything else, a link to a folder included, goes here.
    if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT)
        return std::nullopt;
    if (errno != EISDIR)
        return describeError(name, errno);
    const UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return describeError(name, errno);
    const auto names = namesInFolder(folder.get());
    if (!names)
        return name + ": cannot be read";
    std::optional<std::string> failure;
    for (const std::string& inner : *names) {
        if (auto failed = removeEntryAt(folder.get(), inner); failed && !failure)
            failure = name + "/" + *failed;
    }
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && !failure)
        failure = describeError(name, errno);
    return failure;
}

/** `path` opened as a folder, never through a link at its end; -1 when it is no such folder. */
int openFolderItself(const std::filesystem::path& path)
{
    // "folder/" would follow a link named "folder".
    const std::filesystem::path named = path.has_filename() ? path : path.parent_path();
    return ::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

std::optional<ClaimedEmptyFolder> ClaimedEmptyFolder::claim(const std::filesystem::path& path)
{
    UniqueFd folder(openFolderItself(path));
    struct stat status {};
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0)
        return std::nullopt;
    const auto names = namesInFolder(folder.get());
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

std::vector<std::string> ClaimedEmptyFolder::entries() const
{
    return m_descriptor < 0 ? std::vector<std::string>() : namesInFolder(m_descriptor).value_or(std::vector<std::string>());
}

bool ClaimedEmptyFolder::holdsFolder(std::string_view name) const
{
    struct stat status {};
    return m_descriptor >= 0 && ::fstatat(m_descriptor, std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(status.st_mode);
}

std::optional<std::string> ClaimedEmptyFolder::remove(const std::string& name) const
{
    if (m_descriptor < 0)
        return name + ": the folder is not held";
    // Only a name within the folder: "..", or anything with a slash, would reach past it.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return name + ": no entry of the folder";
    return removeEntryAt(m_descriptor, name);
}

} // namespace vantor::desktop
