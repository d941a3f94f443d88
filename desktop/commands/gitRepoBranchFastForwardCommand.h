#pragma once

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/**
 * Moves a local branch forward to its upstream, never rewriting it ("Fast
 * forward main"). The checked-out branch merges its upstream with --ff-only;
 * another branch is updated by a fetch into it, which git allows only as a
 * fast-forward (the refspec has no "+"). A refusal comes with git's reason,
 * the refused ref included. Changes the work tree.
 */
class GitRepoBranchFastForwardCommand final : public IGitRepoCommand {
public:
    GitRepoBranchFastForwardCommand(std::string branch, std::string remote, std::string remoteBranch, bool isCurrent);

    std::string title() const override { return "Fast forward " + isolatedName(m_branch); }
    std::string failureTitle() const override { return "Fast forward failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    std::string m_branch;       // the local branch to move
    std::string m_remote;       // its upstream's remote; unused for the checked-out branch
    std::string m_remoteBranch; // its upstream's name on that remote; likewise
    bool m_isCurrent;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoBranchFastForwardCommand(std::string branch, std::string remote,
                                                                     std::string remoteBranch, bool isCurrent);

} // namespace vantor::desktop
