#pragma once

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/**
 * Fetches one branch of one remote ("Fetch origin/main"). The branch is named
 * by its full ref on the remote, so a tag of the same name is never fetched
 * in its place; git updates the remote-tracking branch through the remote's
 * configured refspec. Remote only.
 */
class GitRepoBranchFetchCommand final : public IGitRepoCommand {
public:
    GitRepoBranchFetchCommand(std::string remote, std::string branch);

    std::string title() const override { return "Fetch " + isolatedName(m_remote + "/" + m_branch); }
    std::string failureTitle() const override { return "Fetch failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
    int concurrency() const override { return static_cast<int>(CommandConcurrency::remoteOnly); }

private:
    std::string m_remote;
    std::string m_branch; // the branch's name on the remote
};

std::unique_ptr<IGitRepoCommand> makeGitRepoBranchFetchCommand(std::string remote, std::string branch);

} // namespace vantor::desktop
