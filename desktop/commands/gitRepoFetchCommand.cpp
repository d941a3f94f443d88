/*
 * Runs git fetch over all remotes, reporting progress while git runs and returning its exit code
 * and error text.
 */
#include "desktop/commands/gitRepoFetchCommand.h"

#include "desktop/commands/gitCommandLineHandlers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

std::unique_ptr<IGitRepoCommand> makeGitRepoFetchCommand()
{
    return std::make_unique<GitRepoFetchCommand>();
}

boost::asio::awaitable<GitCommandResult> GitRepoFetchCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    glimra::logInfo() << "GitRepoFetchCommand: git fetch --all --prune in " << repository;
    std::string errorText;
    // Without --progress git reports progress only when its error stream is a terminal.
    std::vector<std::string> arguments{"-C", repository.string(), "fetch", "--all", "--prune", "--progress"};
    // One handler serves both the progress callback and errorText, so the third argument stays
    // empty.
    const int exitCode = co_await runner(std::move(arguments), makeFetchLineHandler(onProgress, errorText), {});
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoFetchCommand: fetch failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoFetchCommand: fetch succeeded in " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
