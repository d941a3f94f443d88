#pragma once

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/** Creates a branch at a start point without checking it out ("Create branch topic"). Refs only. */
class GitRepoCreateBranchCommand final : public IGitRepoCommand {
public:
    GitRepoCreateBranchCommand(std::string startPoint, std::string branch);

    std::string title() const override { return "Create branch " + isolatedName(m_branch); }
    std::string failureTitle() const override { return "Create branch failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
    int concurrency() const override { return static_cast<int>(CommandConcurrency::refsOnly); }

private:
    std::string m_startPoint; // a commit or ref
    std::string m_branch;     // the new branch's name
};

/** Note the order: the start point comes first, as the sidebar has it. */
std::unique_ptr<IGitRepoCommand> makeGitRepoCreateBranchCommand(std::string startPoint, std::string branch);

} // namespace vantor::desktop
