#include "desktop/commands/gitRepoCommitCommand.h"

#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoCommitCommand::GitRepoCommitCommand(std::string message, bool amend)
    : m_message(std::move(message))
    , m_amend(amend)
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoCommitCommand(std::string message, bool amend)
{
    return std::make_unique<GitRepoCommitCommand>(std::move(message), amend);
}

boost::asio::awaitable<GitCommandResult> GitRepoCommitCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    std::vector<std::string> arguments{"-C", repository.string(), "commit"};
    if (m_amend)
        arguments.push_back("--amend");
    arguments.insert(arguments.end(), {"-m", m_message});
    std::string errorText;
    const int exitCode = co_await runner(std::move(arguments), makeGitErrorSink(errorText), {});
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoCommitCommand: git commit" << (m_amend ? " --amend" : "") << " failed (exit " << exitCode << ")";
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
