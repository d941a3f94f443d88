/*
 * Runs git add or git reset on a chosen list of paths and hands back git's exit code with the
 * error text gathered on the way. Both factories build the same class and differ only in the mode,
 * which picks the wording and the git verb. Unstaging takes one more step first: the list is
 * passed through withStagedRenamePartners().
 */
#include "desktop/commands/gitRepoStagePathsCommand.h"

#include "common/textHelpers.h"
#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoStagePathsCommand::GitRepoStagePathsCommand(std::vector<std::string> paths, Mode mode)
    : m_paths(std::move(paths))
    , m_mode(mode)
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoStagePathsCommand(std::vector<std::string> paths)
{
    return std::make_unique<GitRepoStagePathsCommand>(std::move(paths), GitRepoStagePathsCommand::Mode::stage);
}

std::unique_ptr<IGitRepoCommand> makeGitRepoUnstagePathsCommand(std::vector<std::string> paths)
{
    return std::make_unique<GitRepoStagePathsCommand>(std::move(paths), GitRepoStagePathsCommand::Mode::unstage);
}

std::string GitRepoStagePathsCommand::title() const
{
    return (m_mode == Mode::unstage ? "Unstage " : "Stage ") + countedNoun(m_paths.size(), "item", "items");
}

std::string GitRepoStagePathsCommand::failureTitle() const
{
    return m_mode == Mode::unstage ? "Failed to unstage selection" : "Failed to stage selection";
}

boost::asio::awaitable<GitCommandResult> GitRepoStagePathsCommand::execute(std::filesystem::path repository,
                                                                          GitProcessRunner runner)
{
    // git reset with paths puts their index entries back to what HEAD holds and leaves the files
    // in the work tree alone.
    const bool unstage = m_mode == Mode::unstage;
    // The returned list replaces the member, so title() counts that list from then on.
    if (unstage)
        m_paths = co_await withStagedRenamePartners(repository, runner, std::move(m_paths));
    std::vector<std::string> arguments{"-C", repository.string()};
    if (unstage)
        arguments.insert(arguments.end(), {"reset", "-q", "--"});
    else
        arguments.insert(arguments.end(), {"add", "--"});
    // The paths must come after "--", or git could take a name such as "-n" for an option.
    arguments.insert(arguments.end(), m_paths.begin(), m_paths.end());

    // The sink is built on this string, so it has to live until the run has been awaited; only
    // then is it moved into the result.
    std::string errorText;
    const int exitCode = co_await runner(std::move(arguments), {},
                                         errorLinesApart(makeGitErrorSink(errorText), literalPathspecsEnvironment()));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoStagePathsCommand: git " << (unstage ? "reset" : "add") << " failed (exit " << exitCode << ")";
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
