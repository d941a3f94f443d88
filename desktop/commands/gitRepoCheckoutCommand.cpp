/*
 * Checks out an existing ref, or creates a branch at a start point and checks it out. An empty
 * start point selects the first way. Both names are checked before git is asked anything, then the
 * chosen way fills the argument list and a shared runner call executes it.
 */
#include "desktop/commands/gitRepoCheckoutCommand.h"

#include "common/isolatedName.h"
#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoCheckoutCommand::GitRepoCheckoutCommand(std::string ref, std::string startPoint)
    : m_ref(std::move(ref))
    , m_startPoint(std::move(startPoint))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoCheckoutCommand(std::string ref)
{
    return std::make_unique<GitRepoCheckoutCommand>(std::move(ref));
}

// The start point must not be empty: execute would then look for an existing ref named `branch`
// instead of creating one.
std::unique_ptr<IGitRepoCommand> makeGitRepoCheckoutNewBranchCommand(std::string branch, std::string startPoint)
{
    return std::make_unique<GitRepoCheckoutCommand>(std::move(branch), std::move(startPoint));
}

std::string GitRepoCheckoutCommand::title() const
{
    return "Checkout " + isolatedName(withoutRefPrefix(m_ref, "refs/heads/"));
}

boost::asio::awaitable<GitCommandResult> GitRepoCheckoutCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    if (auto refused = refuseOptionLike("ref name", m_ref))
        co_return *refused;
    // An empty start point passes this check, as it does not begin with "-".
    if (auto refused = refuseOptionLike("start point", m_startPoint))
        co_return *refused;
    std::vector<std::string> arguments;
    // Creation needs the short name: "-b refs/heads/topic" would create
    // "refs/heads/refs/heads/topic".
    if (m_startPoint.empty()) {
        // Asked only for an existing ref, since a branch about to be created is expected to be
        // missing. The runner is passed as a copy because the checkout below still needs it.
        if (auto refused = co_await refuseMissingBranch(repository, runner, m_ref))
            co_return *refused;
        arguments = checkoutArguments(repository, m_ref);
    } else {
        // One step, so a failed checkout leaves no branch behind; "--" keeps both names revisions.
        arguments = { "-C", repository.string(), "checkout", "-b", withoutRefPrefix(m_ref, "refs/heads/"),
                      m_startPoint, "--" };
    }
    glimra::logInfo() << "GitRepoCheckoutCommand: git checkout " << (m_startPoint.empty() ? "" : "-b ") << m_ref
                      << (m_startPoint.empty() ? "" : " " + m_startPoint) << " → " << repository;
    std::string errorText;
    const int exitCode = co_await runner(std::move(arguments), {}, errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoCheckoutCommand: git checkout failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoCheckoutCommand: checkout completed for " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
