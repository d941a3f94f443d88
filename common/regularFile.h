#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantor {

/** Why readRegularFile read nothing, or writeRegularFile or createRegularFile wrote nothing. */
struct RegularFileError {
    enum Kind { system, notRegular, tooLarge, taken };
    Kind kind = system;
    int number = 0; // errno, for system
    std::filesystem::file_type type = std::filesystem::file_type::none; // what stands there, for notRegular and taken
    std::size_t limit = 0; // the bytes allowed, for tooLarge
};

/**
 * The whole contents of a regular file (links followed) of at most
 * `maxBytes`. Safe on any path: a FIFO or a device would hold a reader until
 * someone writes, so the file is opened without waiting and read only when
 * it is a regular file. The size of the opened file is looked at before a
 * byte is read: a larger file is refused at once, costing no memory, and the
 * text is read into memory of its size (a file that grows meanwhile is still
 * refused once past the limit).
 */
std::expected<std::string, RegularFileError> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

/**
 * Replaces the contents of `file` with `bytes`, creating it (mode 0666 less
 * the umask) when missing. Writes only into a regular file that is not a
 * symbolic link: a FIFO would hold the writer until someone reads, and a
 * link could lead the write out of the folder it was meant for.
 */
std::expected<void, RegularFileError> writeRegularFile(const std::filesystem::path& file, std::string_view bytes);

/**
 * Makes `file` (mode 0666 less the umask) holding `bytes`, only where nothing
 * stands at its name: whatever is there (a file, a link, a FIFO) is kept as it
 * is, and the call fails as `taken`, saying what it is.
 */
std::expected<void, RegularFileError> createRegularFile(const std::filesystem::path& file, std::string_view bytes);

/**
 * Writes all of `bytes` to `fd`, again after an interrupted write; false,
 * with errno telling why, when the system takes no more.
 */
bool writeAll(int fd, std::string_view bytes);

/** "a FIFO", "a folder" …: what a path that is no regular file holds, in words. */
std::string fileTypeText(std::filesystem::file_type type);

/**
 * Why a read or write failed, in words: "a FIFO, not a regular file",
 * "larger than 256 MiB", "a regular file is already there", or the system's
 * own ("No such file or directory").
 */
std::string regularFileErrorText(const RegularFileError& error);

} // namespace vantor
