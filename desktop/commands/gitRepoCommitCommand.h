#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/** Commits the staged changes with the user's message, or amends HEAD with them ("Commit", "Amend commit"). */
class GitRepoCommitCommand final : public IGitRepoCommand {
public:
    GitRepoCommitCommand(std::string message, bool amend);

    std::string title() const override { return m_amend ? "Amend commit" : "Commit"; }
    std::string failureTitle() const override { return m_amend ? "Failed to amend commit" : "Failed to commit"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    std::string m_message; // passed whole as the value of -m: not trimmed, split or checked
    bool m_amend;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoCommitCommand(std::string message, bool amend);

} // namespace vantor::desktop
