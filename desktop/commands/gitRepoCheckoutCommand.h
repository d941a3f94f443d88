#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/**
 * Checks out a branch, a tag or any revision git accepts ("Checkout main").
 * A name that exists only as a remote-tracking branch makes git create the
 * local branch tracking it; a tag or commit detaches HEAD. Changes the work
 * tree.
 */
class GitRepoCheckoutCommand final : public IGitRepoCommand {
public:
    explicit GitRepoCheckoutCommand(std::string ref);

    std::string title() const override { return "Checkout " + m_ref; }
    std::string failureTitle() const override { return "Checkout failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    std::string m_ref;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoCheckoutCommand(std::string ref);

} // namespace vantor::desktop
