/*
 * Runs git stash push and turns its output into a result. One line handler both spots git's notice
 * that there was nothing to stash and keeps the error text, and the notice is weighed before the
 * exit code.
 */
#include "desktop/commands/gitRepoStashCommand.h"

#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

namespace {
constexpr std::string_view nothingToStash = "No local changes to save";
}

GitRepoStashCommand::GitRepoStashCommand(std::string message)
    : m_message(std::move(message))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoStashCommand(std::string message)
{
    return std::make_unique<GitRepoStashCommand>(std::move(message));
}

boost::asio::awaitable<GitCommandResult> GitRepoStashCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    glimra::logInfo() << "GitRepoStashCommand: git stash push in " << repository;
    std::vector<std::string> arguments{"-C", repository.string(), "stash", "push"};
    // Without "-m" git writes its own default message for the entry.
    if (!m_message.empty())
        arguments.insert(arguments.end(), {"-m", m_message});

    std::string errorText;
    bool nothingSaved = false;
    auto handler = [&errorText, &nothingSaved](std::string line) {
        // The notice is looked for anywhere in the line, and first, so it never lands in
        // errorText. Each later error line replaces the one before, which leaves the last.
        if (line.find(nothingToStash) != std::string::npos)
            nothingSaved = true;
        else if (isGitErrorLine(line))
            errorText = stripGitErrorPrefix(line);
    };
    const int exitCode = co_await runner(std::move(arguments), std::move(handler), {});
    // This must come before the exit code is used: git reports 0 here, and the caller would take
    // that for a stash made.
    if (nothingSaved)
        co_return GitCommandResult{1, std::string(nothingToStash), false};
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoStashCommand: git stash push failed (exit " << exitCode << ")";
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
