/*
 * Renames a branch through one git branch -m run and hands back its exit code and error text. The
 * old name may arrive as a full ref and is shortened on the way to git.
 */
#include "desktop/commands/gitRepoRenameBranchCommand.h"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/commands/gitCommandSupport.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoRenameBranchCommand::GitRepoRenameBranchCommand(std::string oldName, std::string newName)
    : m_oldName(std::move(oldName))
    , m_newName(std::move(newName))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoRenameBranchCommand(std::string oldName, std::string newName)
{
    return std::make_unique<GitRepoRenameBranchCommand>(std::move(oldName), std::move(newName));
}

boost::asio::awaitable<GitCommandResult> GitRepoRenameBranchCommand::execute(std::filesystem::path repository,
                                                                            GitProcessRunner runner)
{
    glimra::logInfo() << "GitRepoRenameBranchCommand: git branch -m " << m_oldName << " → " << m_newName << " in " << repository;
    std::string errorText;
    // git branch takes short names: "refs/heads/feature" has to go in as "feature". After
    // --end-of-options a name with a leading dash stays a name. The lower-case -m makes git refuse
    // when another branch already has the new name, where -M would overwrite it.
    std::vector<std::string> arguments{"-C", repository.string(), "branch", "-m", "--end-of-options",
                                       withoutRefPrefix(m_oldName, "refs/heads/"), m_newName};
    const int exitCode = co_await runner(std::move(arguments), {}, errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoRenameBranchCommand: git branch -m failed (exit " << exitCode << ")";
    else
        glimra::logInfo() << "GitRepoRenameBranchCommand: rename completed for " << repository;
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
