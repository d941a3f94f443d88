/*
 * Pushes one local branch to a named branch of a remote and reports whether authentication was the
 * reason for a failure. After the remote name is checked, a refspec is built and git runs once. A
 * pair of handlers, one for each output stream, shares two local variables, the error text and the
 * authentication flag, which become the result after the run.
 */
#include "desktop/commands/gitRepoBranchPushCommand.h"

#include "desktop/commands/gitCommandLineHandlers.h"
#include "desktop/commands/gitCommandSupport.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoBranchPushCommand::GitRepoBranchPushCommand(std::string remote, std::string branch, std::string remoteBranch)
    : m_remote(std::move(remote))
    , m_branch(std::move(branch))
    , m_remoteBranch(std::move(remoteBranch))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoBranchPushCommand(std::string remote, std::string branch, std::string remoteBranch)
{
    return std::make_unique<GitRepoBranchPushCommand>(std::move(remote), std::move(branch), std::move(remoteBranch));
}

boost::asio::awaitable<GitCommandResult> GitRepoBranchPushCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    if (auto refused = refuseOptionLike("remote name", m_remote))
        co_return *refused;
    // A push refspec puts the local side first: "topic" and "main" give
    // "refs/heads/topic:refs/heads/main". Since it begins with "refs/heads/", a branch name
    // starting with "+" cannot force the push.
    const std::string refspec = localBranchRef(m_branch) + ":" + localBranchRef(m_remoteBranch);
    glimra::logInfo() << "GitRepoBranchPushCommand: git push " << m_remote << " " << refspec << " in " << repository;
    std::string errorText;
    bool authenticationFailed = false;
    std::vector<std::string> arguments{"-C", repository.string(), "push", "--progress", "--end-of-options", m_remote, refspec};
    // Both variables must outlive the run and be read only after it, because the handlers report
    // through them.
    auto handlers = makePushLineHandlers(authenticationFailed, errorText);
    const int exitCode = co_await runner(std::move(arguments), std::move(handlers.output),
                                         errorLinesApart(std::move(handlers.errors)));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoBranchPushCommand: push failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoBranchPushCommand: push succeeded in " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), authenticationFailed};
}

} // namespace vantor::desktop
