/*
 * Finds the git directory of a repository and answers from the folders in it whether a rebase is
 * under way and whether the message folder may go. Every question goes through resolveGitDir() and
 * looks at the disk anew, since nothing is cached between calls.
 */
#include "desktop/commands/rebaseFolders.h"

#include "desktop/commands/rebaseFileText.h"
#include "desktop/git/gitOutputParsers.h"

#include <string>
#include <string_view>

namespace vantor::desktop {

namespace {

// Both callers test for "not absent", so unknown counts as present and the cautious answer wins.
enum class Presence { absent, present, unknown };

Presence presenceOf(const std::filesystem::path& path)
{
    std::error_code error;
    // The link itself is examined, not its target, so a dangling link still counts as present.
    const auto status = std::filesystem::symlink_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return Presence::unknown;
    return std::filesystem::exists(status) ? Presence::present : Presence::absent;
}

} // namespace

std::filesystem::path resolveGitDir(const std::filesystem::path& repository)
{
    const std::filesystem::path candidate = repository / ".git";
    std::error_code error;
    const auto status = std::filesystem::status(candidate, error); // follows links
    if (error)
        return candidate;
    if (std::filesystem::is_directory(status))
        return candidate;
    if (!std::filesystem::is_regular_file(status))
        return candidate;

    constexpr std::string_view prefix = "gitdir:";
    // A file that cannot be read becomes empty text, fails the prefix test below and ends in the
    // fallback.
    const std::string text = readRebaseFile(candidate).value_or(std::string());
    const std::string_view trimmed = trimView(text);
    if (!trimmed.starts_with(prefix))
        return candidate;
    // With "gitdir: ../main/.git/worktrees/x" in the file, the 7 characters of the prefix go, then
    // the space, which leaves "../main/.git/worktrees/x" to be joined to the repository. The
    // joined path keeps its "..".
    const std::filesystem::path target(std::string(trimView(trimmed.substr(prefix.size()))));
    if (target.empty())
        return candidate;
    return target.is_absolute() ? target : repository / target;
}

std::filesystem::path rebaseMessageDir(const std::filesystem::path& repository)
{
    return resolveGitDir(repository) / "vantor-rebase-msgs";
}

void cleanupRebaseMessageDir(const std::filesystem::path& repository)
{
    const std::filesystem::path gitDir = resolveGitDir(repository);
    // Only "rebase-merge" holds the folder back; a "rebase-apply" folder does not.
    if (presenceOf(gitDir / "rebase-merge") != Presence::absent)
        return;
    std::error_code ignored; // a folder that is gone already, or cannot go, is no failure of the caller's
    std::filesystem::remove_all(gitDir / "vantor-rebase-msgs", ignored);
}

bool isRebaseInProgress(const std::filesystem::path& repository)
{
    const std::filesystem::path gitDir = resolveGitDir(repository);
    return presenceOf(gitDir / "rebase-merge") != Presence::absent
        || presenceOf(gitDir / "rebase-apply") != Presence::absent;
}

} // namespace vantor::desktop
