#pragma once

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/**
 * Pushes one local branch to a branch of a remote ("Push origin/main") with
 * the explicit refspec refs/heads/<branch>:refs/heads/<remoteBranch>, so the
 * local branch is the source whatever the remote side is called. Remote only;
 * reports authentication failures like the repository-wide push.
 */
class GitRepoBranchPushCommand final : public IGitRepoCommand {
public:
    GitRepoBranchPushCommand(std::string remote, std::string branch, std::string remoteBranch);

    std::string title() const override { return "Push " + isolatedName(m_remote + "/" + m_remoteBranch); }
    std::string failureTitle() const override { return "Push failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
    int concurrency() const override { return static_cast<int>(CommandConcurrency::remoteOnly); }

private:
    std::string m_remote;
    std::string m_branch;       // the local branch
    std::string m_remoteBranch; // its name on the remote
};

/** `branch` is the local branch, `remoteBranch` the branch it updates on `remote`. */
std::unique_ptr<IGitRepoCommand> makeGitRepoBranchPushCommand(std::string remote, std::string branch, std::string remoteBranch);

} // namespace vantor::desktop
