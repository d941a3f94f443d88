#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/** Pulls the checked-out branch from its upstream ("Pull"). Changes the work tree. */
class GitRepoPullCommand final : public IGitRepoCommand {
public:
    std::string title() const override { return "Pull"; }
    std::string failureTitle() const override { return "Pull failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoPullCommand();

} // namespace vantor::desktop
