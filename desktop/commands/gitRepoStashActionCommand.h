#pragma once

#include "desktop/commands/gitRepoCommand.h"
#include "desktop/commands/stashAction.h"

#include <memory>

namespace vantor::desktop {

/**
 * Applies, pops or drops one stash entry ("Stash pop stash@{2}"). Changes the work tree.
 *
 * git names a stash by its place in the list, and that place moves whenever a
 * stash is pushed, popped or dropped, here or anywhere else. Right before it
 * acts, the command asks git which commit the reference names now and refuses,
 * changing nothing, unless it is `stashId`, the stash the user chose. Apply
 * then gives git that id, so it applies the chosen stash whatever the list
 * holds by then. A stash pushed between the check and a pop or drop still
 * moves the chosen one: when git then drops another stash, the command stores
 * that one back (`git stash store`) and reports what happened, so no stash
 * is lost.
 */
class GitRepoStashActionCommand final : public IGitRepoCommand {
public:
    GitRepoStashActionCommand(StashAction action, std::string stashRef, std::string stashId);

    std::string title() const override;
    std::string failureTitle() const override;
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    boost::asio::awaitable<GitCommandResult> restoreOtherStash(std::filesystem::path repository, GitProcessRunner runner,
                                                               std::string droppedId);

    StashAction m_action;
    std::string m_stashRef; // as git names the entry: "stash@{2}"
    std::string m_stashId;  // the stash commit's full id, as the user saw it listed
};

std::unique_ptr<IGitRepoCommand> makeGitRepoStashActionCommand(StashAction action, std::string stashRef, std::string stashId);

} // namespace vantor::desktop
