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

namespace {

/** The commit `stashRef` names now; empty when it names none (the list got shorter). */
boost::asio::awaitable<std::string> currentStashId(const std::filesystem::path& repository, const std::string& stashRef,
                                                   GitProcessRunner& runner)
{
    std::vector<std::string> lines;
    std::vector<std::string> arguments{"-C", repository.string(), "rev-parse", "--verify", "--quiet", stashRef};
    const int exitCode = co_await runner(std::move(arguments), [&lines](std::string line) { lines.push_back(std::move(line)); }, {});
    co_return exitCode == 0 && lines.size() == 1 ? lines.front() : std::string();
}

} // namespace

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

    if (m_stashId.empty() || co_await currentStashId(repository, m_stashRef, runner) != m_stashId) {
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
