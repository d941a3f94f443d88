#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>
#include <vector>

namespace vantor::desktop {

/**
 * Applies commits, in the order given, on top of the checked-out branch
 * ("Cherry-pick 0123456", "Cherry-pick 3 commits"). Changes the work tree.
 */
class GitRepoCherryPickCommand final : public IGitRepoCommand {
public:
    explicit GitRepoCherryPickCommand(std::vector<std::string> commits);

    std::string title() const override;
    std::string failureTitle() const override { return "Cherry-pick failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    std::vector<std::string> m_commits; // full or abbreviated ids
};

std::unique_ptr<IGitRepoCommand> makeGitRepoCherryPickCommand(std::vector<std::string> commits);

} // namespace vantor::desktop
