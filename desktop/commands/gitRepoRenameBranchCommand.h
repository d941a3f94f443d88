/*
 * Declares the branch rename command, which keeps both names from construction until it is run,
 * and its factory.
 */
#pragma once

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/** Renames a local branch ("Rename a → b"). Refs only. */
class GitRepoRenameBranchCommand final : public IGitRepoCommand {
public:
    GitRepoRenameBranchCommand(std::string oldName, std::string newName);

    std::string title() const override { return "Rename " + isolatedName(m_oldName) + " → " + isolatedName(m_newName); }
    std::string failureTitle() const override { return "Rename failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
    // A rename leaves the index and the files alone, so the command claims no more than refs.
    int concurrency() const override { return static_cast<int>(CommandConcurrency::refsOnly); }

private:
    // May be a full "refs/heads/" name; execute strips the prefix for git.
    std::string m_oldName;
    std::string m_newName;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoRenameBranchCommand(std::string oldName, std::string newName);

} // namespace vantor::desktop
