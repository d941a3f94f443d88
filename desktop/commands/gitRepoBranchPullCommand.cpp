/*
 * Pulls one remote branch into whatever branch is checked out, as a single git run. A remote name
 * that looks like an option ends the command before git starts. Otherwise the runner executes the
 * pull while the error sink collects standard error, and the exit code and that text form the
 * result.
 */
#include "desktop/commands/gitRepoBranchPullCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoBranchPullCommand::GitRepoBranchPullCommand(std::string remote, std::string branch)
    : m_remote(std::move(remote))
    , m_branch(std::move(branch))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoBranchPullCommand(std::string remote, std::string branch)
{
    return std::make_unique<GitRepoBranchPullCommand>(std::move(remote), std::move(branch));
}

boost::asio::awaitable<GitCommandResult> GitRepoBranchPullCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    if (auto refused = refuseOptionLike("remote name", m_remote))
        co_return *refused;
    glimra::logInfo() << "GitRepoBranchPullCommand: git pull " << m_remote << " " << m_branch << " in " << repository;
    std::string errorText;
    // Branch "main" goes to git as "refs/heads/main", so a tag named "main" on the remote is not
    // pulled instead.
    std::vector<std::string> arguments{"-C", repository.string(), "pull", "--progress", "--", m_remote, localBranchRef(m_branch)};
    const int exitCode = co_await runner(std::move(arguments), {}, errorLinesApart(makeGitErrorSink(errorText)));
    // A non-zero exit can come from the fetch or from the integration after it, so the work tree
    // may already have changed.
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoBranchPullCommand: pull failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoBranchPullCommand: pull succeeded in " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
