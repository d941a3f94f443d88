#include "desktop/commands/gitRepoCheckoutCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoCheckoutCommand::GitRepoCheckoutCommand(std::string ref)
    : m_ref(std::move(ref))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoCheckoutCommand(std::string ref)
{
    return std::make_unique<GitRepoCheckoutCommand>(std::move(ref));
}

boost::asio::awaitable<GitCommandResult> GitRepoCheckoutCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    if (auto refused = refuseOptionLike("ref name", m_ref))
        co_return *refused;
    glimra::logInfo() << "GitRepoCheckoutCommand: git checkout " << m_ref << " → " << repository;
    std::string errorText;
    const int exitCode = co_await runner(checkoutArguments(repository, m_ref), makeGitErrorSink(errorText), {});
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoCheckoutCommand: git checkout failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoCheckoutCommand: checkout completed for " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
