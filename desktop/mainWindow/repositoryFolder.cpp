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

// A linked working tree or a submodule: ".git" is a file naming the git directory.
bool isGitFile(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    return std::getline(in, line) && line.starts_with("gitdir:");
}

bool holdsRepository(const fs::path& folder)
{
    std::error_code error;
    const fs::path dotGit = folder / ".git";
    if (fs::is_directory(dotGit, error))
        return fs::is_regular_file(dotGit / "HEAD", error);
    return fs::is_regular_file(dotGit, error) && isGitFile(dotGit);
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

} // namespace

std::expected<fs::path, std::string> findWorkingTreeTop(const fs::path& path)
{
    if (path.empty())
        return std::unexpected("No folder was given.");
    std::error_code error;
    fs::path folder = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error || !fs::exists(folder, error))
        return std::unexpected("The folder " + quoted(path) + " does not exist.");
    if (!fs::is_directory(folder, error))
        return std::unexpected(quoted(path) + " is not a folder.");
    if (isGitDirectory(folder) && !holdsRepository(folder))
        return std::unexpected(quoted(path) + " is a bare repository: it has no working tree to show.");
    for (fs::path candidate = folder;; candidate = candidate.parent_path()) {
        if (holdsRepository(candidate))
            return candidate;
        if (candidate == candidate.parent_path())
            break;
    }
    return std::unexpected(quoted(path) + " is not a git repository, and neither is any folder above it.");
}

} // namespace vantor::desktop
