#include "desktop/commands/gitRepoRevertPathsCommand.h"

#include "common/isolatedName.h"
#include "common/textHelpers.h"
#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

#include <algorithm>
#include <unordered_set>

namespace vantor::desktop {

namespace {

/** Whether `path` (a file or a folder of the selection) covers the tracked file `file`. */
bool covers(std::string_view path, std::string_view file)
{
    if (file == path)
        return true;
    if (path.ends_with('/'))
        return file.starts_with(path);
    return file.size() > path.size() && file.starts_with(path) && file[path.size()] == '/';
}

/** "-C", the repository, the blank-separated `words`, then the paths. */
std::vector<std::string> gitArguments(const std::string& repository, std::string_view words, const std::vector<std::string>& paths)
{
    std::vector<std::string> arguments{"-C", repository};
    for (std::string_view word : splitOn(words, ' '))
        arguments.emplace_back(word);
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    return arguments;
}

} // namespace

GitRepoRevertPathsCommand::GitRepoRevertPathsCommand(std::vector<std::string> paths)
    : m_paths(std::move(paths))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoRevertPathsCommand(std::vector<std::string> paths)
{
    return std::make_unique<GitRepoRevertPathsCommand>(std::move(paths));
}

std::string GitRepoRevertPathsCommand::title() const
{
    return "Revert " + countedNoun(m_paths.size(), "file", "files");
}

boost::asio::awaitable<GitCommandResult> GitRepoRevertPathsCommand::execute(std::filesystem::path repository,
                                                                           GitProcessRunner runner)
{
    const std::string repo = repository.string();
    m_paths = co_await withStagedRenamePartners(repository, runner, std::move(m_paths));

    // 1. Unstage: afterwards the index holds HEAD's version of every tracked path, and added files are untracked.
    std::string errorText;
    int exitCode = co_await runner(gitArguments(repo, "reset -q --", m_paths), {},
                                   errorLinesApart(makeGitErrorSink(errorText), literalPathspecsEnvironment()));
    if (exitCode != 0) {
        glimra::logWarning() << "GitRepoRevertPathsCommand: git reset failed (exit " << exitCode << ")";
        co_return GitCommandResult{exitCode, std::move(errorText), false};
    }

    // 2. Which of them git tracks now. ls-files quotes unusual names, so each name is one line.
    // Its error lines are read apart: a warning is no file's name.
    std::vector<std::string> trackedFiles;
    auto collect = [&trackedFiles](std::string line) { trackedFiles.push_back(unquoteGitPath(line)); };
    exitCode = co_await runner(gitArguments(repo, "-c core.quotePath=false ls-files --", m_paths), std::move(collect),
                               errorLinesApart(makeGitErrorSink(errorText), literalPathspecsEnvironment()));
    if (exitCode != 0) {
        glimra::logWarning() << "GitRepoRevertPathsCommand: git ls-files failed (exit " << exitCode << ")";
        co_return GitCommandResult{exitCode, std::move(errorText), false};
    }

    std::vector<std::string> tracked;
    std::vector<std::string> untracked; // may hold untracked files: a folder, or a file git does not know
    const std::unordered_set<std::string_view> trackedSet(trackedFiles.begin(), trackedFiles.end());
    for (const std::string& path : m_paths) {
        if (std::ranges::any_of(trackedFiles, [&path](const std::string& file) { return covers(path, file); }))
            tracked.push_back(path);
        if (!trackedSet.contains(path))
            untracked.push_back(path);
    }

    // 3. Restore the tracked paths from the index.
    if (!tracked.empty()) {
        errorText.clear();
        exitCode = co_await runner(gitArguments(repo, "restore --worktree --", tracked), {},
                                   errorLinesApart(makeGitErrorSink(errorText), literalPathspecsEnvironment()));
        if (exitCode != 0) {
            glimra::logWarning() << "GitRepoRevertPathsCommand: git restore failed (exit " << exitCode << ")";
            co_return GitCommandResult{exitCode, std::move(errorText), false};
        }
    }

    // 4. Delete what git does not track. clean never touches tracked files, so folders holding both are safe.
    if (!untracked.empty()) {
        errorText.clear();
        exitCode = co_await runner(gitArguments(repo, "clean -f -d --", untracked), {},
                                   errorLinesApart(makeGitErrorSink(errorText), literalPathspecsEnvironment()));
        if (exitCode != 0) {
            glimra::logWarning() << "GitRepoRevertPathsCommand: git clean failed (exit " << exitCode << ")";
            co_return GitCommandResult{exitCode, std::move(errorText), false};
        }
        // clean leaves a nested repository (its history may exist nowhere else) and ignored
        // files alone without a word: what is still there was not reverted.
        std::string skipped;
        for (const std::string& path : untracked) {
            std::error_code error;
            if (std::ranges::find(tracked, path) == tracked.end()
                && std::filesystem::exists(std::filesystem::symlink_status(repository / path, error)))
                skipped += (skipped.empty() ? "" : ", ") + isolatedName(path);
        }
        if (!skipped.empty()) {
            glimra::logWarning() << "GitRepoRevertPathsCommand: git left in place: " << skipped;
            co_return refusedResult("Skipped " + skipped + ": nested repositories and ignored files are not deleted");
        }
    }
    co_return GitCommandResult{0, {}, false};
}

} // namespace vantor::desktop
