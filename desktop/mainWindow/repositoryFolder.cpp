#include "desktop/mainWindow/repositoryFolder.h"

#include "common/regularFile.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string_view>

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

// git's own files are small; a larger one is no file git wrote.
constexpr std::size_t maxReadBytes = 16 * 1024 * 1024;

/**
 * The contents of a regular file (links followed); empty for anything else.
 * A FIFO or a device would hold the reader, the window with it, until
 * someone writes.
 */
std::string regularFileText(const fs::path& file)
{
    return readRegularFile(file, maxReadBytes).value_or(std::string());
}

std::string firstLine(const fs::path& file)
{
    std::istringstream in(regularFileText(file));
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// A linked working tree or a submodule: ".git" is a file naming the git directory.
bool isGitFile(const fs::path& file) { return firstLine(file).starts_with("gitdir:"); }

// The folder a ".git" file names, relative to the folder holding the file as git reads it.
fs::path gitFileTarget(const fs::path& file)
{
    std::string named = firstLine(file).substr(std::string_view("gitdir:").size());
    named.erase(0, named.find_first_not_of(" \t"));
    fs::path target(named);
    return target.is_relative() ? file.parent_path() / target : target;
}

enum class Holding { nothing, repository, brokenGitFile };

// A ".git" folder holds a repository when it has a HEAD file; a ".git" file
// when the folder it names is a git directory. git stops at a ".git" file
// that names none, and so does the search upwards.
Holding whatFolderHolds(const fs::path& folder)
{
    std::error_code error;
    const fs::path dotGit = folder / ".git";
    if (fs::is_directory(dotGit, error))
        return fs::is_regular_file(dotGit / "HEAD", error) ? Holding::repository : Holding::nothing;
    if (!fs::is_regular_file(dotGit, error) || !isGitFile(dotGit))
        return Holding::nothing;
    const fs::path target = gitFileTarget(dotGit);
    return isGitDirectory(target) || isLinkedTreeGitDirectory(target) ? Holding::repository : Holding::brokenGitFile;
}

bool holdsRepository(const fs::path& folder) { return whatFolderHolds(folder) == Holding::repository; }

/**
 * The value of "core.worktree" in a git directory's own config file, where
 * git writes it for a submodule's git directory ("worktree = ../../../sub",
 * relative to that directory). Reads the form git writes: a "[core]"
 * section, the key in any case, the value maybe quoted, with backslash
 * escapes and a trailing comment; the last one counts, as in git.
 */
std::optional<std::string> configuredWorkTree(const fs::path& gitDir)
{
    std::istringstream in(regularFileText(gitDir / "config"));
    std::optional<std::string> value;
    bool inCore = false;
    for (std::string line; std::getline(in, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        std::string_view text = std::string_view(line).substr(start);
        if (text.starts_with('[')) {
            const std::size_t end = text.find(']');
            std::string section(text.substr(1, end == std::string_view::npos ? 0 : end - 1));
            std::ranges::transform(section, section.begin(), [](unsigned char c) { return std::tolower(c); });
            inCore = section == "core";
            continue;
        }
        const std::size_t equals = text.find('=');
        std::string key(text.substr(0, equals));
        key.erase(key.find_last_not_of(" \t") + 1);
        std::ranges::transform(key, key.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!inCore || key != "worktree" || equals == std::string_view::npos)
            continue;
        std::string parsed;
        std::size_t kept = 0; // the length without trailing blanks outside quotes
        bool quoted = false;
        for (std::size_t i = equals + 1; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                quoted = !quoted;
                kept = parsed.size();
            } else if (c == '\\' && i + 1 < text.size()) {
                const char next = text[++i];
                parsed += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'b' ? '\b' : next;
                kept = parsed.size();
            } else if (!quoted && (c == '#' || c == ';')) {
                break;
            } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
                if (!parsed.empty())
                    parsed += c;
            } else {
                parsed += c;
                kept = parsed.size();
            }
        }
        parsed.resize(kept);
        value = std::move(parsed);
    }
    return value;
}

std::string quotedPath(const fs::path& path) { return "\"" + path.string() + "\""; }

/**
 * The working tree that "core.worktree" names for a git directory (a
 * submodule's, under the superproject's ".git/modules"). Every git command
 * runs in the top folder and finds its repository from there, so that
 * folder's ".git" has to lead back to this git directory.
 */
std::expected<fs::path, std::string> configuredWorkingTree(const fs::path& given, const fs::path& gitDir,
                                                           const std::string& named)
{
    fs::path tree(named);
    if (tree.is_relative())
        tree = gitDir / tree;
    std::error_code error;
    tree = fs::weakly_canonical(tree, error);
    const fs::path dotGit = tree / ".git";
    const bool leadsBack = !error && holdsRepository(tree) && fs::is_regular_file(dotGit, error)
                           && fs::equivalent(gitFileTarget(dotGit), gitDir, error) && !error;
    if (!leadsBack)
        return std::unexpected(quotedPath(given) + " belongs to the working tree " + quotedPath(tree)
                               + ", which is gone or holds another repository.");
    return tree;
}

/**
 * The working tree a git directory that was chosen itself belongs to: the
 * folder holding it as ".git", or the linked working tree its "gitdir" file
 * names. A git directory of neither kind is a bare repository.
 */
std::expected<fs::path, std::string> workingTreeOfGitDirectory(const fs::path& given, const fs::path& gitDir)
{
    if (gitDir.filename() == ".git" && holdsRepository(gitDir.parent_path()))
        return gitDir.parent_path();
    if (const auto named = configuredWorkTree(gitDir); named && !named->empty())
        return configuredWorkingTree(given, gitDir, *named);
    if (!isLinkedTreeGitDirectory(gitDir))
        return std::unexpected(quotedPath(given) + " is a bare repository: it has no working tree to show.");
    fs::path treeGitFile(firstLine(gitDir / "gitdir"));
    if (treeGitFile.is_relative())
        treeGitFile = gitDir / treeGitFile;
    std::error_code error;
    const fs::path tree = fs::weakly_canonical(treeGitFile, error).parent_path();
    if (error || !holdsRepository(tree))
        return std::unexpected(quotedPath(given) + " belongs to the working tree " + quotedPath(tree)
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
        return std::unexpected("The folder " + quotedPath(path) + " does not exist.");
    // The ".git" file of a linked working tree or a submodule stands for the folder holding it.
    if (folder.filename() == ".git" && fs::is_regular_file(folder, error) && isGitFile(folder))
        folder = folder.parent_path();
    if (!fs::is_directory(folder, error))
        return std::unexpected(quotedPath(path) + " is not a folder.");
    if ((isGitDirectory(folder) || isLinkedTreeGitDirectory(folder)) && !holdsRepository(folder))
        return workingTreeOfGitDirectory(path, folder);
    for (fs::path candidate = folder;; candidate = candidate.parent_path()) {
        const Holding holding = whatFolderHolds(candidate);
        if (holding == Holding::repository)
            return candidate;
        if (holding == Holding::brokenGitFile)
            return std::unexpected(quotedPath(candidate / ".git") + " names no git folder: " + quotedPath(gitFileTarget(candidate / ".git"))
                                   + " is not a repository.");
        if (candidate == candidate.parent_path())
            break;
    }
    return std::unexpected(quotedPath(path) + " is not a git repository, and neither is any folder above it.");
}

} // namespace vantor::desktop
