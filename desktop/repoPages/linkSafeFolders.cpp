#include "desktop/repoPages/linkSafeFolders.h"

#include "common/uniqueFd.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::desktop {

namespace {

std::string describeFolderError(const std::string& name, int error)
{
    return name + ": " + std::strerror(error);
}

} // namespace

int openFolderItself(const std::filesystem::path& path)
{
    // "folder/" would follow a link named "folder".
    const std::filesystem::path named = path.has_filename() ? path : path.parent_path();
    return ::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int openFolderBelow(int root, std::string_view relative)
{
    int folder = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    while (folder >= 0 && !relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        // Only names below the root.
        const int inner = name.empty() || name == "." || name == ".."
            ? -1
            : ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        folder = inner;
    }
    return folder;
}

std::optional<std::vector<std::string>> namesInFolder(int folder)
{
    // fdopendir takes over the descriptor it is given: it reads a duplicate, from the start.
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listing < 0)
        return std::nullopt;
    DIR* stream = ::fdopendir(listing);
    if (!stream) {
        ::close(listing);
        return std::nullopt;
    }
    ::rewinddir(stream); // a duplicate shares the offset of an earlier listing
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry)
            break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(stream);
    if (error != 0)
        return std::nullopt;
    return names;
}

bool holdsFolderNamed(int folder, std::string_view name)
{
    struct stat status {};
    return folder >= 0 && ::fstatat(folder, std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(status.st_mode);
}

std::optional<std::string> removeEntryAt(int parent, const std::string& name)
{
    // Only a name within the folder: "..", or anything with a slash, would reach past it.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return name + ": no entry of the folder";
    // A folder refuses plain unlinking (EISDIR); anything else, a link to a folder included, goes here.
    if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT)
        return std::nullopt;
    if (errno != EISDIR)
        return describeFolderError(name, errno);
    const UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return describeFolderError(name, errno);
    const auto names = namesInFolder(folder.get());
    if (!names)
        return name + ": cannot be read";
    std::optional<std::string> failure;
    for (const std::string& inner : *names) {
        if (auto failed = removeEntryAt(folder.get(), inner); failed && !failure)
            failure = name + "/" + *failed;
    }
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && !failure)
        failure = describeFolderError(name, errno);
    return failure;
}

} // namespace vantor::desktop
