/*
 * Runs git branch to delete one local branch and turns the outcome into a GitCommandResult. The
 * factory moves the name into the command, execute() builds the argument list and awaits the
 * runner, and git's error lines gather in a local string that becomes the result's text.
 */
#include "desktop/commands/gitRepoDeleteBranchCommand.h"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/commands/gitCommandSupport.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoDeleteBranchCommand::GitRepoDeleteBranchCommand(std::string branch, bool force)
    : m_branch(std::move(branch))
    , m_force(force)
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoDeleteBranchCommand(std::string branch, bool force)
{
    return std::make_unique<GitRepoDeleteBranchCommand>(std::move(branch), force);
}

boost::asio::awaitable<GitCommandResult> GitRepoDeleteBranchCommand::execute(std::filesystem::path repository,
                                                                            GitProcessRunner runner)
{
    const std::string flag = m_force ? "-D" : "-d";
    glimra::logInfo() << "GitRepoDeleteBranchCommand: git branch " << flag << " " << m_branch << " in " << repository;
    std::string errorText;
    // git branch takes short names: refs/heads/feature would be looked up as
    // refs/heads/refs/heads/feature. After --end-of-options a name that starts with a dash is
    // still read as a name.
    std::vector<std::string> arguments{"-C", repository.string(), "branch", flag, "--end-of-options",
                                       withoutRefPrefix(m_branch, "refs/heads/")};
    const int exitCode = co_await runner(std::move(arguments), {}, errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoDeleteBranchCommand: git branch " << flag << " failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoDeleteBranchCommand: branch deleted in " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
