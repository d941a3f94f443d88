#pragma once

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/**
 * Deletes a branch on a remote by pushing its deletion ("Delete remote branch
 * origin/feature"). The branch is named by its full ref, so a tag of the same
 * name on the remote is never deleted instead. Remote only; reports
 * authentication failures like the push commands.
 */
class GitRepoDeleteRemoteBranchCommand final : public IGitRepoCommand {
public:
    GitRepoDeleteRemoteBranchCommand(std::string remote, std::string branch);

    std::string title() const override { return "Delete remote branch " + isolatedName(m_remote + "/" + m_branch); }
    std::string failureTitle() const override { return "Delete remote branch failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
    int concurrency() const override { return static_cast<int>(CommandConcurrency::remoteOnly); }

private:
    std::string m_remote;
    std::string m_branch; // the name on the remote, without the remote's prefix
};

std::unique_ptr<IGitRepoCommand> makeGitRepoDeleteRemoteBranchCommand(std::string remote, std::string branch);

} // namespace vantor::desktop
