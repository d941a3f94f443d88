#include "desktop/commands/gitRepoCommitCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

#include <optional>
#include <string_view>

namespace vantor::desktop {

namespace {

/**
 * The summary that ends the status git prints when it refuses a commit for
 * having nothing staged ("nothing to commit, working tree clean", "no changes
 * added to commit (use "git add" …)"), without its advice for the command
 * line; nothing for any other line.
 */
std::optional<std::string> nothingStagedSummary(std::string_view line)
{
    if (!line.starts_with("nothing to commit") && !line.starts_with("nothing added to commit")
        && !line.starts_with("no changes added to commit"))
        return std::nullopt;
    return std::string(line.substr(0, line.find(" (")));
}

} // namespace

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
    // The status git prints on its output when there is nothing to commit is all it says of it.
    std::string lastOutputLine;
    const int exitCode = co_await runner(std::move(arguments),
                                         [&lastOutputLine](std::string line) { lastOutputLine = std::move(line); },
                                         errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode != 0) {
        glimra::logWarning() << "GitRepoCommitCommand: git commit" << (m_amend ? " --amend" : "") << " failed (exit " << exitCode << ")";
        if (auto summary = nothingStagedSummary(lastOutputLine))
            errorText = std::move(*summary); // a passing hook's chatter is not why
    }
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
