#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/** Fetches every remote and prunes what they deleted ("Fetch"). Remote only. */
class GitRepoFetchCommand final : public IGitRepoCommand {
public:
    std::string title() const override { return "Fetch"; }
    std::string failureTitle() const override { return "Fetch failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
    int concurrency() const override { return static_cast<int>(CommandConcurrency::remoteOnly); }
};

std::unique_ptr<IGitRepoCommand> makeGitRepoFetchCommand();

} // namespace vantor::desktop
