#pragma once

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/** Pulls one branch of one remote into the checked-out branch ("Pull origin/main"). Changes the work tree. */
class GitRepoBranchPullCommand final : public IGitRepoCommand {
public:
    GitRepoBranchPullCommand(std::string remote, std::string branch);

    std::string title() const override { return "Pull " + isolatedName(m_remote + "/" + m_branch); }
    std::string failureTitle() const override { return "Pull failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    std::string m_remote;
    std::string m_branch; // the branch's name on the remote
};

std::unique_ptr<IGitRepoCommand> makeGitRepoBranchPullCommand(std::string remote, std::string branch);

} // namespace vantor::desktop
