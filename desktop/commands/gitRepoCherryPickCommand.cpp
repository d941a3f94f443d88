/*
 * Applies the stored commits with one git cherry-pick call. execute first lets
 * refuseAmbiguousNames turn the request down before git is asked to pick anything, then passes the
 * whole list in its given order. On a non-zero exit the collected error text goes through
 * describeConflictStop, whose answer becomes the result.
 */
#include "desktop/commands/gitRepoCherryPickCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoCherryPickCommand::GitRepoCherryPickCommand(std::vector<std::string> commits)
    : m_commits(std::move(commits))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoCherryPickCommand(std::vector<std::string> commits)
{
    return std::make_unique<GitRepoCherryPickCommand>(std::move(commits));
}

std::string GitRepoCherryPickCommand::title() const
{
    // An id shorter than seven characters is shown whole, since substr stops at the end of the
    // string.
    if (m_commits.size() == 1)
        return "Cherry-pick " + m_commits.front().substr(0, 7);
    return "Cherry-pick " + std::to_string(m_commits.size()) + " commits";
}

boost::asio::awaitable<GitCommandResult> GitRepoCherryPickCommand::execute(std::filesystem::path repository,
                                                                          GitProcessRunner runner)
{
    if (auto refused = co_await refuseAmbiguousNames(repository, runner, m_commits))
        co_return *refused;
    glimra::logInfo() << "GitRepoCherryPickCommand: cherry-picking " << m_commits.size() << " commit(s) in " << repository;
    std::vector<std::string> arguments{"-C", repository.string(), "cherry-pick", "--end-of-options"};
    // Copied, not moved, so the command keeps its commits for another execute. Behind
    // --end-of-options git reads none of them as an option, even with a leading dash.
    arguments.insert(arguments.end(), m_commits.begin(), m_commits.end());
    std::string errorText;
    const int exitCode = co_await runner(std::move(arguments), {}, errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode == 0) {
        glimra::logInfo() << "GitRepoCherryPickCommand: cherry-pick succeeded in " << repository;
        co_return GitCommandResult{0, {}, false};
    }
    glimra::logWarning() << "GitRepoCherryPickCommand: cherry-pick failed (exit " << exitCode << ")";
    GitCommandResult result{exitCode, std::move(errorText), false};
    result = co_await describeConflictStop(repository, runner, std::move(result));
    co_return result;
}

} // namespace vantor::desktop
