#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace vantor {

/** Why readRegularFile read nothing. */
struct RegularFileError {
    enum Kind { system, notRegular, tooLarge };
    Kind kind = system;
    int number = 0; // errno, for system
};

/**
 * The whole contents of a regular file (links followed) of at most
 * `maxBytes`. Safe on any path: a FIFO or a device would hold a reader until
 * someone writes, so the file is opened without waiting and read only when
 * it is a regular file.
 */
std::expected<std::string, RegularFileError> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

} // namespace vantor
