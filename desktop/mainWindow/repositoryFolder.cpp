#include "desktop/mainWindow/repositoryFolder.h"

#include <fstream>

namespace vantor::desktop {

namespace fs = std::filesystem;

namespace {

bool isGitDirectory(const fs::path& folder)
{
    std::error_code error;
    return fs::is_regular_file(folder / "HEAD", error) && fs::is_directory(folder / "objects", error)
           && fs::is_directory(folder / "refs", error);
}

// The git directory of a linked working tree ("<repository>/.git/worktrees/<name>"):
// its objects and refs are the main repository's; "gitdir" names the tree's ".git" file.
bool isLinkedTreeGitDirectory(const fs::path& folder)
{
    std::error_code error;
    return fs::is_regular_file(folder / "HEAD", error) && fs::is_regular_file(folder / "commondir", error)
           && fs::is_regular_file(folder / "gitdir", error);
}

std::string firstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// A linked working tree or a submodule: ".git" is a file naming the git directory.
bool isGitFile(const fs::path& file) { return firstLine(file).starts_with("gitdir:"); }

bool holdsRepository(const fs::path& folder)
{
    std::error_code error;
    const fs::path dotGit = folder / ".git";
    if (fs::is_directory(dotGit, error))
        return fs::is_regular_file(dotGit / "HEAD", error);
    return fs::is_regular_file(dotGit, error) && isGitFile(dotGit);
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

/**
 * The working tree a git directory that was chosen itself belongs to: the
 * folder holding it as ".git", or the linked working tree its "gitdir" file
 * names. A git directory of neither kind is a bare repository.
 */
std::expected<fs::path, std::string> workingTreeOfGitDirectory(const fs::path& given, const fs::path& gitDir)
{
    if (gitDir.filename() == ".git" && holdsRepository(gitDir.parent_path()))
        return gitDir.parent_path();
    if (!isLinkedTreeGitDirectory(gitDir))
        return std::unexpected(quoted(given) + " is a bare repository: it has no working tree to show.");
    fs::path treeGitFile(firstLine(gitDir / "gitdir"));
    if (treeGitFile.is_relative())
        treeGitFile = gitDir / treeGitFile;
    std::error_code error;
    const fs::path tree = fs::weakly_canonical(treeGitFile, error).parent_path();
    if (error || !holdsRepository(tree))
        return std::unexpected(quoted(given) + " belongs to the working tree " + quoted(tree)
                               + ", which no longer exists.");
    return tree;
}

} // namespace

std::expected<fs::path, std::string> findWorkingTreeTop(const fs::path& path)
{
    if (path.empty())
        return std::unexpected("No folder was given.");
    std::error_code error;
    fs::path folder = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error || !fs::exists(folder, error))
        return std::unexpected("The folder " + quoted(path) + " does not exist.");
    // The ".git" file of a linked working tree or a submodule stands for the folder holding it.
    if (folder.filename() == ".git" && fs::is_regular_file(folder, error) && isGitFile(folder))
        folder = folder.parent_path();
    if (!fs::is_directory(folder, error))
        return std::unexpected(quoted(path) + " is not a folder.");
    if ((isGitDirectory(folder) || isLinkedTreeGitDirectory(folder)) && !holdsRepository(folder))
        return workingTreeOfGitDirectory(path, folder);
    for (fs::path candidate = folder;; candidate = candidate.parent_path()) {
        if (holdsRepository(candidate))
            return candidate;
        if (candidate == candidate.parent_path())
            break;
    }
    return std::unexpected(quoted(path) + " is not a git repository, and neither is any folder above it.");
}

} // namespace vantor::desktop
