/*
 * Declares the command that deletes a local tag, with its titles and concurrency class inline, and
 * the factory that returns it as an IGitRepoCommand.
 */
#pragma once

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/** Deletes a local tag ("Delete tag stable"). Refs only. */
class GitRepoDeleteTagCommand final : public IGitRepoCommand {
public:
    explicit GitRepoDeleteTagCommand(std::string tag);

    std::string title() const override { return "Delete tag " + isolatedName(m_tag); }
    std::string failureTitle() const override { return "Delete tag failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
    int concurrency() const override { return static_cast<int>(CommandConcurrency::refsOnly); }

private:
    // title() shows this as given, while execute() passes it through withoutRefPrefix for
    // refs/tags/.
    std::string m_tag;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoDeleteTagCommand(std::string tag);

} // namespace vantor::desktop
