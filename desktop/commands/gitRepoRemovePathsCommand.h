#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>
#include <vector>

namespace vantor::desktop {

/**
 * Deletes a selection of tracked paths from the index and the work tree
 * through git ("Delete 2 files"); git refuses files with changes it would
 * lose. Changes the work tree.
 */
class GitRepoRemovePathsCommand final : public IGitRepoCommand {
public:
    explicit GitRepoRemovePathsCommand(std::vector<std::string> paths);

    std::string title() const override;
    std::string failureTitle() const override { return "Failed to delete selection"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    std::vector<std::string> m_paths;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoRemovePathsCommand(std::vector<std::string> paths);

} // namespace vantor::desktop
