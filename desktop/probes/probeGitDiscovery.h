#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

// Which git executables are installed, most preferred first: every "git" that
// PATH leads to, in PATH order, then the usual fixed installation folders.
// Each executable is listed once, by its canonical path (so /bin/git and
// /usr/bin/git on a merged-/usr system are one). Reads the environment and the
// file system only; starts nothing and reports nothing as an error.

namespace vantor::desktop {

/** Discovery over this process's PATH and the fixed folders. */
std::vector<std::filesystem::path> discoverGitPaths();

/**
 * Discovery over a given PATH value (split at ':', empty pieces skipped) and
 * a given list of fixed candidates, offered after PATH in their order.
 */
std::vector<std::filesystem::path> discoverGitPaths(std::string_view pathVariable,
                                                    const std::vector<std::filesystem::path>& fixedCandidates);

/**
 * The fixed candidates: /usr/bin/git, /usr/local/bin/git, ~/.local/bin/git
 * (when the home folder is known), /home/linuxbrew/.linuxbrew/bin/git and
 * /snap/bin/git.
 */
std::vector<std::filesystem::path> collectGitPathCandidates();

} // namespace vantor::desktop
