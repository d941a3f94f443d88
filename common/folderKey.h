#pragma once

#include <filesystem>

namespace vantor {

/**
 * One spelling per folder: "/a/b/" and "/a/./b" are "/a/b", lexically normal
 * without a trailing separator, letter case kept. From the text
 * alone: resolving links would ask the file system that may be the one not
 * answering, and a window names its repository by one path to all its pages.
 */
std::filesystem::path folderKey(const std::filesystem::path& folder);

} // namespace vantor
