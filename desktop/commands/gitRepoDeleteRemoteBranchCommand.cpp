/*
 * Deletes a branch on a remote through git push. execute() first checks the remote's name, then
 * runs git with two line handlers that share the local error text and authentication flag, and
 * reads both only once the run has ended.
 */
#include "desktop/commands/gitRepoDeleteRemoteBranchCommand.h"

#include "desktop/commands/gitCommandLineHandlers.h"
#include "desktop/commands/gitCommandSupport.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoDeleteRemoteBranchCommand::GitRepoDeleteRemoteBranchCommand(std::string remote, std::string branch)
    : m_remote(std::move(remote))
    , m_branch(std::move(branch))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoDeleteRemoteBranchCommand(std::string remote, std::string branch)
{
    return std::make_unique<GitRepoDeleteRemoteBranchCommand>(std::move(remote), std::move(branch));
}

boost::asio::awaitable<GitCommandResult> GitRepoDeleteRemoteBranchCommand::execute(std::filesystem::path repository,
                                                                                  GitProcessRunner runner)
{
    // A refused name ends the command here, before git is started.
    if (auto refused = refuseOptionLike("remote name", m_remote))
        co_return *refused;
    glimra::logInfo() << "GitRepoDeleteRemoteBranchCommand: git push " << m_remote << " --delete " << m_branch << " in " << repository;
    std::string errorText;
    bool authenticationFailed = false;
    // The remote has to come before the ref: for origin and feature git gets origin
    // refs/heads/feature.
    std::vector<std::string> arguments{"-C", repository.string(), "push", "--delete", "--end-of-options",
                                       m_remote, localBranchRef(m_branch)};
    // Both handlers are made over the two locals above, so these must stay alive until the awaited
    // run is over.
    auto handlers = makePushLineHandlers(authenticationFailed, errorText);
    const int exitCode = co_await runner(std::move(arguments), std::move(handlers.output),
                                         errorLinesApart(std::move(handlers.errors)));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoDeleteRemoteBranchCommand: git push --delete failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoDeleteRemoteBranchCommand: remote branch deleted in " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), authenticationFailed};
}

} // namespace vantor::desktop
