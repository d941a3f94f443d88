#pragma once

// Steps inside a folder held open as a descriptor that never go through a
// link: what a failed clone takes back must never reach past the folder it
// wrote into, whatever another program put there meanwhile.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/** `path` opened as a folder, never through a link at its end; -1 when it is no such folder. The caller closes it. */
int openFolderItself(const std::filesystem::path& path);

/**
 * The folder `relative` ("src/lib", '/'-separated; empty: `root` itself)
 * below the folder open as `root`, opened one name at a time, none of them
 * a link; -1 when one is missing, no folder or a link. The caller closes it.
 */
int openFolderBelow(int root, std::string_view relative);

/** The names in the folder open as `folder`, "." and ".." left out; none when it cannot be read. */
std::optional<std::vector<std::string>> namesInFolder(int folder);

/** The folder open as `folder` holds a folder (not a link to one) named `name`. */
bool holdsFolderNamed(int folder, std::string_view name);

/**
 * Removes the entry `name` of the folder open as `parent`: a folder with
 * everything in it, anything else (a file, a link) unlinked; links inside
 * are removed, never followed. A name with a slash, "." or ".." is refused.
 * Gives what stopped it, when something did: what could be removed is gone,
 * the rest stays.
 */
std::optional<std::string> removeEntryAt(int parent, const std::string& name);

} // namespace vantor::desktop
