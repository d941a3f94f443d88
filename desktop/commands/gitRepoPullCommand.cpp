/*
 * Runs git pull as one child process and turns its exit code and collected error text into the
 * command's result.
 */
#include "desktop/commands/gitRepoPullCommand.h"

#include "desktop/commands/gitCommandLineHandlers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

std::unique_ptr<IGitRepoCommand> makeGitRepoPullCommand()
{
    return std::make_unique<GitRepoPullCommand>();
}

boost::asio::awaitable<GitCommandResult> GitRepoPullCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    glimra::logInfo() << "GitRepoPullCommand: git pull --progress in " << repository;
    std::string errorText;
    std::vector<std::string> arguments{"-C", repository.string(), "pull", "--progress"};
    // The handler fills errorText by reference while the run is awaited, so the text is moved into
    // the result only afterwards.
    const int exitCode = co_await runner(std::move(arguments), makeFetchLineHandler(onProgress, errorText), {});
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoPullCommand: pull failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoPullCommand: pull succeeded in " << repository;
    // The last field, the authentication flag a push may raise, stays false here.
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
