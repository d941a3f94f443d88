/*
 * Reads, replaces and creates files through one descriptor each, so that what is checked is what
 * is then read or written, even if the name is given to another file meanwhile. Reading and
 * replacing open without waiting, let fstat on the descriptor decide whether it is a regular file,
 * and only then touch the contents. Creating leaves that decision to the open itself. Failures
 * travel as a RegularFileError, which the last function puts into words; errno is therefore picked
 * up before another call can change it.
 */
#include "common/regularFile.h"

#include "common/textHelpers.h"
#include "common/uniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor {

namespace {

std::filesystem::file_type fileTypeOfMode(mode_t mode)
{
    using std::filesystem::file_type;
    if (S_ISDIR(mode))
        return file_type::directory;
    if (S_ISFIFO(mode))
        return file_type::fifo;
    if (S_ISCHR(mode))
        return file_type::character;
    if (S_ISBLK(mode))
        return file_type::block;
    if (S_ISSOCK(mode))
        return file_type::socket;
    if (S_ISLNK(mode))
        return file_type::symlink;
    return S_ISREG(mode) ? file_type::regular : file_type::unknown;
}

std::unexpected<RegularFileError> regularFileSystemError(int number)
{
    return std::unexpected(RegularFileError { RegularFileError::system, number });
}

/** The size of the regular file open as `fd`; fails unless it is one. */
std::expected<std::uintmax_t, RegularFileError> regularFileSize(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return regularFileSystemError(errno);
    if (!S_ISREG(info.st_mode))
        return std::unexpected(RegularFileError { RegularFileError::notRegular, 0, fileTypeOfMode(info.st_mode) });
    return static_cast<std::uintmax_t>(info.st_size);
}

std::unexpected<RegularFileError> tooLargeError(std::size_t maxBytes)
{
    return std::unexpected(RegularFileError { RegularFileError::tooLarge, 0, std::filesystem::file_type::none, maxBytes });
}

} // namespace

std::expected<std::string, RegularFileError> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes)
{
    // O_NONBLOCK lets the open of a FIFO return at once, so that fstat gets to refuse it. O_NOCTTY
    // keeps a terminal opened by mistake from becoming the process's controlling terminal.
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return regularFileSystemError(errno);
    // The size of what was opened, not of what the path names by now: a file
    // over the limit is refused before a byte of it is held.
    const auto size = regularFileSize(fd.get());
    if (!size)
        return std::unexpected(size.error());
    if (*size > maxBytes)
        return tooLargeError(maxBytes);
    std::string text;
    // The size is at most maxBytes here, itself a size_t, so the cast loses nothing.
    text.reserve(static_cast<std::size_t>(*size));
    char buffer[8192];
    // Reads until the end of the file, not until `size` bytes: the file may have shrunk or grown
    // since fstat, and files such as those in /proc report size 0 though they have contents. The
    // text passes the limit by at most one buffer before it is refused.
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return regularFileSystemError(errno);
        if (count == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
        if (text.size() > maxBytes) // it grew while read
            return tooLargeError(maxBytes);
    }
    return text;
}

std::expected<void, RegularFileError> writeRegularFile(const std::filesystem::path& file, std::string_view bytes)
{
    // Without O_TRUNC: a device opened by mistake must not be truncated before fstat can refuse it.
    const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0666));
    if (fd.get() < 0) {
        if (errno == ELOOP) // O_NOFOLLOW met a symbolic link
            return std::unexpected(RegularFileError { RegularFileError::notRegular, 0, std::filesystem::file_type::symlink });
        // Kept in a local because symlink_status below makes system calls of its own, which may
        // change errno.
        const int number = errno;
        if (number == ENXIO) { // a FIFO without a reader, or a socket
            std::error_code ignored;
            // The open gave no descriptor to ask, so the type is looked up by name, without
            // following a link. If the lookup fails, its type still goes into the error and
            // fileTypeText has words for it.
            const auto type = std::filesystem::symlink_status(file, ignored).type();
            return std::unexpected(RegularFileError { RegularFileError::notRegular, 0, type });
        }
        return regularFileSystemError(number);
    }
    if (auto regular = regularFileSize(fd.get()); !regular)
        return std::unexpected(regular.error());
    // From here on the old contents are gone: if a write below fails, the file keeps only the
    // bytes written up to then. The descriptor is fresh, so writing starts at offset 0.
    if (::ftruncate(fd.get(), 0) != 0)
        return regularFileSystemError(errno);
    if (!writeAll(fd.get(), bytes))
        return regularFileSystemError(errno);
    return {};
}

std::expected<void, RegularFileError> createRegularFile(const std::filesystem::path& file, std::string_view bytes)
{
    // O_EXCL refuses any name that exists, a link included (never followed), and never opens a FIFO.
    const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.get() < 0) {
        const int number = errno;
        if (number == EEXIST) {
            std::error_code ignored;
            const auto type = std::filesystem::symlink_status(file, ignored).type();
            return std::unexpected(RegularFileError { RegularFileError::taken, 0, type });
        }
        return regularFileSystemError(number);
    }
    // Needs neither fstat nor ftruncate: with O_EXCL the open succeeds only when this call made
    // the file, so it is regular and empty.
    if (!writeAll(fd.get(), bytes))
        return regularFileSystemError(errno);
    return {};
}

bool writeAll(int fd, std::string_view bytes)
{
    // One write may take fewer bytes than offered: of 10 bytes it may take 6, and the next turn
    // offers the remaining 4. Empty `bytes` succeed without a call to write.
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0) { // no room, and no error to tell it
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

std::string fileTypeText(std::filesystem::file_type type)
{
    using std::filesystem::file_type;
    switch (type) {
    case file_type::directory: return "a folder";
    case file_type::fifo: return "a FIFO";
    case file_type::character: return "a character device";
    case file_type::block: return "a block device";
    case file_type::socket: return "a socket";
    case file_type::symlink: return "a symbolic link";
    case file_type::regular: return "a regular file";
    case file_type::not_found: return "nothing";
    default: break;
    }
    // Reached for `none` and `unknown`, for instance when the lookup of the type failed.
    return "no regular file";
}

std::string regularFileErrorText(const RegularFileError& error)
{
    switch (error.kind) {
    case RegularFileError::notRegular:
        return fileTypeText(error.type) + ", not a regular file";
    case RegularFileError::tooLarge:
        return "larger than " + byteCountText(error.limit);
    case RegularFileError::taken:
        return fileTypeText(error.type) + " is already there";
    case RegularFileError::system:
        break;
    }
    return std::strerror(error.number);
}

} // namespace vantor
