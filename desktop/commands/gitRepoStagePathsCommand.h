#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>
#include <vector>

namespace vantor::desktop {

/** Stages or unstages a selection of paths ("Stage 2 items"). Changes the index. */
class GitRepoStagePathsCommand final : public IGitRepoCommand {
public:
    enum class Mode { stage, unstage };

    GitRepoStagePathsCommand(std::vector<std::string> paths, Mode mode);

    std::string title() const override;
    std::string failureTitle() const override;
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    std::vector<std::string> m_paths; // relative to the top folder, as git reports them
    Mode m_mode;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoStagePathsCommand(std::vector<std::string> paths);
std::unique_ptr<IGitRepoCommand> makeGitRepoUnstagePathsCommand(std::vector<std::string> paths);

} // namespace vantor::desktop
