#include "desktop/commands/gitRepoStashActionCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoStashActionCommand::GitRepoStashActionCommand(StashAction action, std::string stashRef, std::string stashId)
    : m_action(action)
    , m_stashRef(std::move(stashRef))
    , m_stashId(std::move(stashId))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoStashActionCommand(StashAction action, std::string stashRef, std::string stashId)
{
    return std::make_unique<GitRepoStashActionCommand>(action, std::move(stashRef), std::move(stashId));
}

std::string GitRepoStashActionCommand::title() const
{
    return "Stash " + std::string(stashActionName(m_action)) + " " + m_stashRef;
}

std::string GitRepoStashActionCommand::failureTitle() const
{
    return "git stash " + std::string(stashActionName(m_action)) + " failed";
}

boost::asio::awaitable<GitCommandResult> GitRepoStashActionCommand::execute(std::filesystem::path repository,
                                                                           GitProcessRunner runner)
{
    const std::string name(stashActionName(m_action));
    // An empty verb would make git guess a subcommand; "stash" takes no "--end-of-options".
    if (name.empty())
        co_return refusedResult("Unknown stash action " + std::to_string(static_cast<int>(m_action)));
    if (auto refused = refuseOptionLike("stash reference", m_stashRef))
        co_return *refused;

    if (m_stashId.empty() || co_await objectIdNamed(repository, runner, m_stashRef) != m_stashId) {
        glimra::logWarning() << "GitRepoStashActionCommand: " << m_stashRef << " is no longer " << m_stashId;
        co_return refusedResult(m_stashRef + " is no longer the stash you chose: the stash list has changed; nothing was "
                                "done");
    }

    glimra::logInfo() << "GitRepoStashActionCommand: git stash " << name << " " << m_stashRef << " in " << repository;
    std::string errorText;
    std::vector<std::string> arguments{"-C", repository.string(), "stash", name, m_stashRef};
    const int exitCode = co_await runner(std::move(arguments), makeGitErrorSink(errorText), {});
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoStashActionCommand: git stash " << name << " failed (exit " << exitCode << ")";
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
