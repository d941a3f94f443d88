/*
 * Fetches a single branch from a remote and turns git's exit code and error lines into a result.
 * The remote name is checked first, so a refused one ends the command before git starts. The
 * runner then executes one git fetch, and the error sink gathers text in a local string that is
 * handed over once the run has ended.
 */
#include "desktop/commands/gitRepoBranchFetchCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoBranchFetchCommand::GitRepoBranchFetchCommand(std::string remote, std::string branch)
    : m_remote(std::move(remote))
    , m_branch(std::move(branch))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoBranchFetchCommand(std::string remote, std::string branch)
{
    return std::make_unique<GitRepoBranchFetchCommand>(std::move(remote), std::move(branch));
}

boost::asio::awaitable<GitCommandResult> GitRepoBranchFetchCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    if (auto refused = refuseOptionLike("remote name", m_remote))
        co_return *refused;
    glimra::logInfo() << "GitRepoBranchFetchCommand: git fetch " << m_remote << " " << m_branch << " in " << repository;
    std::string errorText;
    // Git reports progress by itself only when standard error is a terminal, hence "--progress".
    std::vector<std::string> arguments{"-C", repository.string(), "fetch", "--progress", "--", m_remote, localBranchRef(m_branch)};
    // Standard output has no handler; the error text comes from standard error alone.
    const int exitCode = co_await runner(std::move(arguments), {}, errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoBranchFetchCommand: fetch failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoBranchFetchCommand: fetch succeeded in " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
