#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/**
 * Pushes every branch to the default remote ("Push"). Remote only; reports an
 * authentication failure, after which the runner may ask for credentials and
 * execute it again.
 */
class GitRepoPushCommand final : public IGitRepoCommand {
public:
    std::string title() const override { return "Push"; }
    std::string failureTitle() const override { return "Push failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
    int concurrency() const override { return static_cast<int>(CommandConcurrency::remoteOnly); }
};

std::unique_ptr<IGitRepoCommand> makeGitRepoPushCommand();

} // namespace vantor::desktop
