#include "desktop/commands/gitRepoStashActionCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/commands/rebaseTodo.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

#include <optional>
#include <string_view>

namespace vantor::desktop {

namespace {

/** The id in git's "Dropped stash@{2} (<full id>)"; nothing for any other line. */
std::optional<std::string> droppedStashId(std::string_view line)
{
    constexpr std::string_view opening = "Dropped ";
    const std::size_t open = line.rfind(" (");
    if (!line.starts_with(opening) || !line.ends_with(')') || open == std::string_view::npos)
        return std::nullopt;
    const std::string_view id = line.substr(open + 2, line.size() - open - 3);
    if (!isFullObjectId(id, sha1IdDigits) && !isFullObjectId(id, sha256IdDigits))
        return std::nullopt;
    return std::string(id);
}

/**
 * Puts a stash that git dropped back into the list (as stash@{0}), with the
 * message it was listed under. Gives git's words when it could not.
 */
boost::asio::awaitable<std::optional<std::string>> storeStashBack(const std::filesystem::path& repository,
                                                                  GitProcessRunner runner, const std::string& id)
{
    std::string subject;
    std::vector<std::string> show{"-C", repository.string(), "show", "-s", "--format=%s", id}; // id: hexadecimal
    co_await runner(std::move(show), [&subject](std::string line) { subject = std::move(line); }, {});
    std::string errorText;
    std::vector<std::string> store{"-C", repository.string(), "stash", "store"};
    if (!subject.empty()) {
        store.push_back("-m");
        store.push_back(subject);
    }
    store.push_back(id);
    const int exitCode = co_await runner(std::move(store), {}, errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode == 0)
        co_return std::nullopt;
    co_return errorText.empty() ? "git exited with " + std::to_string(exitCode) : errorText;
}

} // namespace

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
    std::string droppedId;
    // Apply takes the stash by its id, which no other stash can take the place of;
    // pop and drop name it by its place, the only name git drops a stash by.
    const std::string& stash = m_action == StashAction::apply ? m_stashId : m_stashRef;
    std::vector<std::string> arguments{"-C", repository.string(), "stash", name, stash}; // an id is hexadecimal
    auto takeDroppedId = [&droppedId](std::string line) {
        if (auto id = droppedStashId(line))
            droppedId = std::move(*id);
    };
    GitRunInput input = errorLinesApart(makeGitErrorSink(errorText));
    const int exitCode = co_await runner(std::move(arguments), std::move(takeDroppedId), std::move(input));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoStashActionCommand: git stash " << name << " failed (exit " << exitCode << ")";
    // The check above and the action are two git runs: a stash pushed in between moves the
    // chosen one down, and git drops the one that took its place.
    if (!droppedId.empty() && droppedId != m_stashId)
        co_return co_await restoreOtherStash(repository, std::move(runner), droppedId);
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

boost::asio::awaitable<GitCommandResult> GitRepoStashActionCommand::restoreOtherStash(std::filesystem::path repository,
                                                                                     GitProcessRunner runner,
                                                                                     std::string droppedId)
{
    const std::string name(stashActionName(m_action));
    glimra::logWarning() << "GitRepoStashActionCommand: git stash " << name << " " << m_stashRef << " took " << droppedId
                         << ", not " << m_stashId << "; storing it back";
    const std::string what = "The stash list changed: git " + std::string(m_action == StashAction::pop ? "popped" : "dropped")
        + " another stash (" + droppedId.substr(0, 7) + ")";
    const std::string applied = m_action == StashAction::pop ? ", and its changes are in the working tree" : "";
    if (auto failed = co_await storeStashBack(repository, runner, droppedId))
        co_return refusedResult(what + applied + "; it could not be stored back (" + *failed
                                + "): recover it with git stash store " + droppedId);
    co_return refusedResult(what + applied + "; it is stored back as stash@{0}, and the stash you chose is still listed");
}

} // namespace vantor::desktop
