#pragma once

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/**
 * Deletes a local branch ("Delete branch feature"): safely, which git refuses
 * for an unmerged branch, or forced. Refs only.
 */
class GitRepoDeleteBranchCommand final : public IGitRepoCommand {
public:
    GitRepoDeleteBranchCommand(std::string branch, bool force);

    std::string title() const override { return "Delete branch " + isolatedName(m_branch); }
    std::string failureTitle() const override { return "Delete branch failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
    int concurrency() const override { return static_cast<int>(CommandConcurrency::refsOnly); }

private:
    std::string m_branch;
    bool m_force;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoDeleteBranchCommand(std::string branch, bool force);

} // namespace vantor::desktop
