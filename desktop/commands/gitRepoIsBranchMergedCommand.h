#pragma once

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/**
 * Asks whether a local branch is contained in HEAD ("Check branch feature").
 * Read only. The answer goes into `merged`, a cell shared with the caller,
 * which reads it in its success callback: the runner's hand-over to the UI
 * thread orders the write before the read. Git's "not contained" (exit 1) is
 * a success with the answer false; any other non-zero exit is a failure and
 * leaves the cell as it was.
 */
class GitRepoIsBranchMergedCommand final : public IGitRepoCommand {
public:
    GitRepoIsBranchMergedCommand(std::string branch, std::shared_ptr<bool> merged);

    std::string title() const override { return "Check branch " + isolatedName(m_branch); }
    std::string failureTitle() const override { return "Failed to check branch merge status"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
    int concurrency() const override { return static_cast<int>(CommandConcurrency::readOnly); }

private:
    std::string m_branch; // a local branch: asked as refs/heads/<branch>, never a tag of that name
    std::shared_ptr<bool> m_merged;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoIsBranchMergedCommand(std::string branch, std::shared_ptr<bool> merged);

} // namespace vantor::desktop
