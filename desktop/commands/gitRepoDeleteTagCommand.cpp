/*
 * Deletes one local tag with git tag -d: execute() awaits the runner, collects git's error lines
 * and returns them with the exit code.
 */
#include "desktop/commands/gitRepoDeleteTagCommand.h"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/commands/gitCommandSupport.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoDeleteTagCommand::GitRepoDeleteTagCommand(std::string tag)
    : m_tag(std::move(tag))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoDeleteTagCommand(std::string tag)
{
    return std::make_unique<GitRepoDeleteTagCommand>(std::move(tag));
}

boost::asio::awaitable<GitCommandResult> GitRepoDeleteTagCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    glimra::logInfo() << "GitRepoDeleteTagCommand: git tag -d " << m_tag << " in " << repository;
    std::string errorText;
    // git tag -d puts refs/tags/ before the name itself, so refs/tags/stable has to go in as
    // stable or git would look for refs/tags/refs/tags/stable.
    std::vector<std::string> arguments{"-C", repository.string(), "tag", "-d", "--end-of-options",
                                       withoutRefPrefix(m_tag, "refs/tags/")};
    const int exitCode = co_await runner(std::move(arguments), {}, errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoDeleteTagCommand: git tag -d failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoDeleteTagCommand: tag deleted in " << repository;
    // The last field is false because a local deletion contacts no remote, so no login can fail.
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
