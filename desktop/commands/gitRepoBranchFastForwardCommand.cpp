/*
 * Moves a local branch forward in one git run, choosing between two ways. The checked-out branch
 * is merged with its configured upstream, which uses only what was fetched before. Another branch
 * is updated by a fetch straight from the remote, without touching the work tree. Both ways fill
 * the same argument list and share one runner call, whose line handler collects the error text for
 * the result.
 */
#include "desktop/commands/gitRepoBranchFastForwardCommand.h"

#include "desktop/commands/gitCommandLineHandlers.h"
#include "desktop/commands/gitCommandSupport.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoBranchFastForwardCommand::GitRepoBranchFastForwardCommand(std::string branch, std::string remote,
                                                                 std::string remoteBranch, bool isCurrent)
    : m_branch(std::move(branch))
    , m_remote(std::move(remote))
    , m_remoteBranch(std::move(remoteBranch))
    , m_isCurrent(isCurrent)
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoBranchFastForwardCommand(std::string branch, std::string remote,
                                                                     std::string remoteBranch, bool isCurrent)
{
    return std::make_unique<GitRepoBranchFastForwardCommand>(std::move(branch), std::move(remote), std::move(remoteBranch),
                                                             isCurrent);
}

boost::asio::awaitable<GitCommandResult> GitRepoBranchFastForwardCommand::execute(std::filesystem::path repository,
                                                                                 GitProcessRunner runner)
{
    std::string errorText;
    std::vector<std::string> arguments{"-C", repository.string()};
    // Git refuses by default to fetch into the branch that is checked out, so that case needs the
    // merge.
    if (m_isCurrent) {
        glimra::logInfo() << "GitRepoBranchFastForwardCommand: git merge --ff-only @{upstream} in " << repository;
        arguments.insert(arguments.end(), {"merge", "--ff-only", "@{upstream}"});
    } else {
        // Needed only here: the merge above passes fixed words and no stored name.
        if (auto refused = refuseOptionLike("remote name", m_remote))
            co_return *refused;
        // Full ref names on both sides: a branch name cannot turn into a forced ("+…") or ambiguous refspec.
        const std::string refspec = localBranchRef(m_remoteBranch) + ":" + localBranchRef(m_branch);
        glimra::logInfo() << "GitRepoBranchFastForwardCommand: git fetch " << m_remote << " " << refspec << " in " << repository;
        // A fetch refspec is source first: remote branch "trunk" and local branch "main" give
        // "refs/heads/trunk:refs/heads/main".
        arguments.insert(arguments.end(), {"fetch", "--", m_remote, refspec});
    }
    // The handler fills errorText during the run, so the text is complete only after the co_await.
    const int exitCode = co_await runner(std::move(arguments), makeRefUpdateLineHandler(errorText), {});
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoBranchFastForwardCommand: fast forward of " << m_branch << " failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoBranchFastForwardCommand: fast forward of " << m_branch << " succeeded in " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
