#pragma once

#include "common/regularFile.h"

#include <expected>
#include <filesystem>
#include <string>

namespace vantor::desktop {

/**
 * The whole file as bytes, without line-ending translation. Only a regular
 * file is read, and opening never waits (see readRegularFile): a FIFO put in
 * place of one of git's files cannot hold the reader.
 */
std::expected<std::string, RegularFileError> readRebaseFile(const std::filesystem::path& path);

/** Why `name` could not be read, in words: "done is a FIFO, not a regular file". */
std::string rebaseFileErrorText(const std::string& name, const RegularFileError& error);

} // namespace vantor::desktop
