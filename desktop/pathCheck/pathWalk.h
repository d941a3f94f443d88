#pragma once

// The path check program's first step: the path walked one name at a time,
// as the kernel walks it, with every link followed by hand, so that the
// program can say which mount each step reaches before it asks the file
// system there (common/pathCheckProgress.h).

#include <filesystem>

namespace vantor::desktop {

/**
 * Walks `path` name by name, links followed, and writes a progress record to
 * `progress` for the mount it starts on and for each other mount it reaches,
 * with how much of the path's text led there: all of a link's name, for
 * whatever the link leads to. Ends quietly where the path leads nowhere (a
 * missing name, a file with names after it, no access, too many links); the
 * questions asked after it meet the same and answer for it. Runs in the path
 * check program, where a hung share may hold it for ever: once the last
 * record is written.
 */
void walkPath(const std::filesystem::path& path, int progress);

} // namespace vantor::desktop
