#include "desktop/commands/gitRepoPushCommand.h"

#include "desktop/commands/gitCommandLineHandlers.h"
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
    const int exitCode = co_await runner(std::move(arguments), makePushLineHandler(authenticationFailed, errorText), {});
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoPushCommand: push failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoPushCommand: push succeeded in " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), authenticationFailed};
}

} // namespace vantor::desktop
