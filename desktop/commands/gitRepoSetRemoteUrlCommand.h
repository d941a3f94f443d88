#pragma once

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"

#include <memory>

namespace vantor::desktop {

/**
 * Sets a remote's fetch URL, or its separate push URL ("Set URL for origin",
 * "Set push URL for origin"). Refs and configuration. The URL never appears in
 * a title or a log line: it may carry a password.
 */
class GitRepoSetRemoteUrlCommand final : public IGitRepoCommand {
public:
    GitRepoSetRemoteUrlCommand(std::string remote, std::string url, bool push);

    std::string title() const override
    {
        return std::string("Set ") + (m_push ? "push " : "") + "URL for " + isolatedName(m_remote);
    }
    std::string failureTitle() const override { return "Failed to set remote URL"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;
    int concurrency() const override { return static_cast<int>(CommandConcurrency::refsOnly); }

private:
    std::string m_remote;
    std::string m_url;
    bool m_push; // true: the push URL; false: the fetch URL
};

std::unique_ptr<IGitRepoCommand> makeGitRepoSetRemoteUrlCommand(std::string remote, std::string url, bool push);

} // namespace vantor::desktop
