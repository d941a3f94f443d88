#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/**
 * Stashes the changes of the work tree and the index ("Stash changes"), with
 * an optional message. Nothing to stash is a failure ("No local changes to
 * save"), although git itself exits with 0 then.
 */
class GitRepoStashCommand final : public IGitRepoCommand {
public:
    explicit GitRepoStashCommand(std::string message);

    std::string title() const override { return "Stash changes"; }
    std::string failureTitle() const override { return "git stash failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    std::string m_message; // empty: no message
};

std::unique_ptr<IGitRepoCommand> makeGitRepoStashCommand(std::string message);

} // namespace vantor::desktop
