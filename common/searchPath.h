#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

// The one walk of PATH for every program we start by name (git, ssh-add,
// gpg) and for the git installations the first-run scan records. Only
// absolute folders count: an empty or relative entry names the working
// folder, and a program found there is whatever the current folder holds.

namespace vantor {

/** The absolute folders of a PATH value (split at ':'), in order; empty and relative entries left out. */
std::vector<std::filesystem::path> searchPathFolders(std::string_view pathVariable);

/** The folders of this process's PATH, as above; none when PATH is unset. */
std::vector<std::filesystem::path> searchPathFolders();

/** A regular file (links followed) that this process may execute. */
bool isExecutableFile(const std::filesystem::path& path);

/** The first executable file named `name` in the folders of PATH; empty when none. */
std::filesystem::path findExecutableOnPath(std::string_view name);

} // namespace vantor
