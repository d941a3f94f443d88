/*
 * Creates a branch with a single git branch call and leaves the checked-out one alone. execute
 * builds the arguments from the stored names, collects git's error lines and returns them with the
 * exit code, so a refusal by git reaches the caller as a result and not as an exception.
 */
#include "desktop/commands/gitRepoCreateBranchCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoCreateBranchCommand::GitRepoCreateBranchCommand(std::string startPoint, std::string branch)
    : m_startPoint(std::move(startPoint))
    , m_branch(std::move(branch))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoCreateBranchCommand(std::string startPoint, std::string branch)
{
    return std::make_unique<GitRepoCreateBranchCommand>(std::move(startPoint), std::move(branch));
}

boost::asio::awaitable<GitCommandResult> GitRepoCreateBranchCommand::execute(std::filesystem::path repository,
                                                                            GitProcessRunner runner)
{
    glimra::logInfo() << "GitRepoCreateBranchCommand: git branch " << m_branch << " " << m_startPoint << " in " << repository;
    std::string errorText;
    // git takes the new name first and the start point second, the reverse of the constructor's
    // order: "main" and "topic" become "branch --end-of-options topic main". The marker keeps a
    // name with a leading dash from being read as an option.
    std::vector<std::string> arguments{"-C", repository.string(), "branch", "--end-of-options", m_branch, m_startPoint};
    const int exitCode = co_await runner(std::move(arguments), {}, errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoCreateBranchCommand: git branch failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoCreateBranchCommand: branch created in " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
