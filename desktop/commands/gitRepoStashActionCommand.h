#pragma once

#include "desktop/commands/gitRepoCommand.h"
#include "desktop/commands/stashAction.h"

#include <memory>

namespace vantor::desktop {

/** Applies, pops or drops one stash entry ("Stash pop stash@{2}"). Changes the work tree. */
class GitRepoStashActionCommand final : public IGitRepoCommand {
public:
    GitRepoStashActionCommand(StashAction action, std::string stashRef);

    std::string title() const override;
    std::string failureTitle() const override;
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    StashAction m_action;
    std::string m_stashRef; // as git names the entry: "stash@{2}"
};

std::unique_ptr<IGitRepoCommand> makeGitRepoStashActionCommand(StashAction action, std::string stashRef);

} // namespace vantor::desktop
