/*
 * Deletes the selected paths with a single git rm, whose exit code and error text become the
 * result.
 */
#include "desktop/commands/gitRepoRemovePathsCommand.h"

#include "common/textHelpers.h"
#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoRemovePathsCommand::GitRepoRemovePathsCommand(std::vector<std::string> paths)
    : m_paths(std::move(paths))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoRemovePathsCommand(std::vector<std::string> paths)
{
    return std::make_unique<GitRepoRemovePathsCommand>(std::move(paths));
}

// One path gives the singular noun and two give "files", as countedNoun picks by the count.
std::string GitRepoRemovePathsCommand::title() const
{
    return "Delete " + countedNoun(m_paths.size(), "file", "files");
}

boost::asio::awaitable<GitCommandResult> GitRepoRemovePathsCommand::execute(std::filesystem::path repository,
                                                                           GitProcessRunner runner)
{
    // Everything after "--" is a path, so a file named "-f" is not read as an option that would
    // force the deletion.
    std::vector<std::string> arguments{"-C", repository.string(), "rm", "--"};
    arguments.insert(arguments.end(), m_paths.begin(), m_paths.end());
    std::string errorText;
    // Literal pathspecs keep a file named "*.txt" from matching every text file.
    const int exitCode = co_await runner(std::move(arguments), {},
                                         errorLinesApart(makeGitErrorSink(errorText), literalPathspecsEnvironment()));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoRemovePathsCommand: git rm failed (exit " << exitCode << ")";
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
