#pragma once

#include "desktop/commands/gitRepoCommand.h"
#include "desktop/commands/mergeOptions.h"

#include <memory>

namespace vantor::desktop {

/**
 * Checks out `target`, then merges `branch` into it with the dialog's options
 * ("Merge feature into main"). Both may be full names ("refs/heads/feature",
 * "refs/remotes/origin/feature", "refs/tags/v1"); a short `branch` that names
 * a branch and a tag alike is refused rather than guessed. A full `branch` is
 * merged exactly, under the message git writes for its short name ("Merge
 * branch 'feature' into dev"). A merge that stops on conflicts fails with
 * git's text and leaves the merge in progress for the sequencer actions.
 * Changes the work tree.
 */
class GitRepoMergeCommand final : public IGitRepoCommand {
public:
    GitRepoMergeCommand(std::string branch, std::string target, MergeOptions options);

    std::string title() const override;
    std::string failureTitle() const override { return "Merge failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    std::string m_branch; // merged
    std::string m_target; // merged into; checked out first
    MergeOptions m_options;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoMergeCommand(std::string branch, std::string target, MergeOptions options);

} // namespace vantor::desktop
