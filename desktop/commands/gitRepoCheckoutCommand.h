#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/**
 * Checks out a branch, a tag or any revision git accepts ("Checkout main").
 * A name that exists only as a remote-tracking branch makes git create the
 * local branch tracking it; a tag or commit detaches HEAD. A full branch name
 * ("refs/heads/x") checks out exactly that branch, and fails when git has no
 * such branch now rather than take a tag or remote-tracking branch of its
 * name. Made with a start point, it creates the branch there and switches to
 * it in one step (git sets a remote-tracking start point as its upstream).
 * Changes the work tree.
 */
class GitRepoCheckoutCommand final : public IGitRepoCommand {
public:
    explicit GitRepoCheckoutCommand(std::string ref, std::string startPoint = {});

    std::string title() const override;
    std::string failureTitle() const override { return "Checkout failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    std::string m_ref;
    std::string m_startPoint; // empty: check out m_ref; else: create branch m_ref here
};

std::unique_ptr<IGitRepoCommand> makeGitRepoCheckoutCommand(std::string ref);
/**
 * Creates the local branch `branch` at `startPoint` (best a full name,
 * "refs/remotes/origin/x") and checks it out; nothing is created when the
 * checkout fails or the branch exists.
 */
std::unique_ptr<IGitRepoCommand> makeGitRepoCheckoutNewBranchCommand(std::string branch, std::string startPoint);

} // namespace vantor::desktop
