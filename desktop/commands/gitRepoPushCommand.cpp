/*
 * Runs git push for all local branches and reports the exit code, the error text and whether
 * authentication failed.
 */
#include "desktop/commands/gitRepoPushCommand.h"

#include "desktop/commands/gitCommandLineHandlers.h"
#include "desktop/commands/gitCommandSupport.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

std::unique_ptr<IGitRepoCommand> makeGitRepoPushCommand()
{
    return std::make_unique<GitRepoPushCommand>();
}

boost::asio::awaitable<GitCommandResult> GitRepoPushCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    glimra::logInfo() << "GitRepoPushCommand: git push --all --progress in " << repository;
    std::string errorText;
    bool authenticationFailed = false;
    std::vector<std::string> arguments{"-C", repository.string(), "push", "--all", "--progress"};
    // Both handlers write into the two locals above, so these must outlive the awaited run and are
    // read only after it.
    auto handlers = makePushLineHandlers(authenticationFailed, errorText);
    // Output and error lines go to separate handlers; the error handler travels in the third
    // argument, wrapped by errorLinesApart.
    const int exitCode = co_await runner(std::move(arguments), std::move(handlers.output),
                                         errorLinesApart(std::move(handlers.errors)));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoPushCommand: push failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoPushCommand: push succeeded in " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), authenticationFailed};
}

} // namespace vantor::desktop
