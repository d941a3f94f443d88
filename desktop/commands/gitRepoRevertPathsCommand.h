#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>
#include <vector>

namespace vantor::desktop {

/**
 * Throws away every change to a selection of paths ("Revert 3 files"):
 * unstages them, restores the tracked ones from the index and deletes the
 * untracked ones. Tracked and untracked paths go to separate git runs, as
 * git refuses a restore with any untracked path in it, and a failure of any
 * run is reported. Changes the work tree.
 */
class GitRepoRevertPathsCommand final : public IGitRepoCommand {
public:
    explicit GitRepoRevertPathsCommand(std::vector<std::string> paths);

    std::string title() const override;
    std::string failureTitle() const override { return "Failed to revert selection"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    std::vector<std::string> m_paths;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoRevertPathsCommand(std::vector<std::string> paths);

} // namespace vantor::desktop
