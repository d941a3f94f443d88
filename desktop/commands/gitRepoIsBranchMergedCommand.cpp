/*
 * Asks git merge-base whether a branch is an ancestor of HEAD and stores the answer in a cell
 * shared with the caller. git answers through its exit code, so execute() passes no line handlers
 * and translates the code itself.
 */
#include "desktop/commands/gitRepoIsBranchMergedCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoIsBranchMergedCommand::GitRepoIsBranchMergedCommand(std::string branch, std::shared_ptr<bool> merged)
    : m_branch(std::move(branch))
    , m_merged(std::move(merged))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoIsBranchMergedCommand(std::string branch, std::shared_ptr<bool> merged)
{
    return std::make_unique<GitRepoIsBranchMergedCommand>(std::move(branch), std::move(merged));
}

boost::asio::awaitable<GitCommandResult> GitRepoIsBranchMergedCommand::execute(std::filesystem::path repository,
                                                                              GitProcessRunner runner)
{
    // The order matters: the branch is the supposed ancestor. A branch that points at HEAD itself
    // counts as merged.
    std::vector<std::string> arguments{"-C", repository.string(), "merge-base", "--is-ancestor", "--end-of-options",
                                       localBranchRef(m_branch), "HEAD"};
    const int exitCode = co_await runner(std::move(arguments), {}, {});
    // Only 0 and 1 are answers; a crash or a signal must not read as "not merged" and invite a forced delete.
    if (exitCode != 0 && exitCode != 1) {
        glimra::logWarning() << "GitRepoIsBranchMergedCommand: merge-base --is-ancestor failed (exit " << exitCode << ")";
        co_return GitCommandResult{exitCode, failureTitle(), false};
    }
    // Without a cell the answer is dropped and the command still succeeds.
    if (m_merged)
        *m_merged = exitCode == 0;
    co_return GitCommandResult{0, {}, false};
}

} // namespace vantor::desktop
