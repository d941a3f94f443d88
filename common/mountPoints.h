#pragma once

// Which mounted file system a path lies on, told from the mount table alone:
// nothing on the way is looked up, so a share that stopped answering cannot
// hold the question.

#include <filesystem>
#include <string_view>

namespace vantor {

/**
 * The mount point of the file system that holds `path`, as the kernel's
 * mount table (/proc/self/mountinfo) lists it: the longest mount point that
 * the path, made absolute and normal, lies in. The path is read as written:
 * a link on the way that leads to another file system is not followed (that
 * would ask the file system). Empty when the table cannot be read.
 */
std::filesystem::path mountPointOf(const std::filesystem::path& path);

/** mountPointOf with the table given: the text of a mountinfo file; `path` absolute. */
std::filesystem::path mountPointOf(const std::filesystem::path& path, std::string_view mountInfo);

} // namespace vantor
