#pragma once

// The path check program's first step: the path walked one name at a time,
// as the kernel walks it, with every link followed by hand, so that the
// program can say which file system each step reaches before it asks the
// file system there (common/pathCheckProgress.h).

#include <filesystem>

namespace vantor::desktop {

/**
 * Walks `path` name by name, links followed, and writes a progress record to
 * `progress` for the file system it starts on and for each other one it
 * reaches. With a `pace` (-1 for none) it waits there after each record for
 * its asker's go-ahead before it takes a step on that file system. Ends
 * quietly where the path leads nowhere (a missing name, a file with names
 * after it, no access, too many links); the questions asked after it meet
 * the same and answer for it. Runs in the path check program, where a hung
 * share may hold it for ever: once the last record is written, and paced
 * once the go-ahead has come.
 *
 * False when the check is to ask nothing more: its asker gave no go-ahead
 * (its end of the pace is gone), or the walk could not say where it went.
 */
bool walkPath(const std::filesystem::path& path, int progress, int pace);

} // namespace vantor::desktop
