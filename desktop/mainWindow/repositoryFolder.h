#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace vantor::desktop {

/**
 * The top folder of the working tree that holds `path`, found the way git
 * finds it: the nearest folder, from `path` upwards, that has a ".git" folder
 * (with a HEAD file) or a ".git" file naming a git directory (a linked
 * working tree or a submodule). Every command and query of a repository
 * runs in that top folder.
 *
 * A git directory chosen itself opens the working tree it belongs to: a
 * repository's ".git" folder its top folder, the git directory of a linked
 * working tree (".git/worktrees/<name>") that tree, a submodule's git
 * directory (".git/modules/<name>") the tree its "core.worktree" names; a
 * ".git" file opens the folder holding it.
 *
 * Fails, saying why in words, for an empty path, a path that does not exist
 * or is not a folder, a bare repository (it has no working tree to show), the
 * git directory of a working tree that is gone, a ".git" file that names no
 * git directory, and a folder that no repository holds. Reads the file
 * system only; runs no git. The open page's status line and the window's
 * "Open" both ask it, so they agree.
 */
std::expected<std::filesystem::path, std::string> findWorkingTreeTop(const std::filesystem::path& path);

} // namespace vantor::desktop
