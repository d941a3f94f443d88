#include "desktop/commands/gitRepoMergeCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoMergeCommand::GitRepoMergeCommand(std::string branch, std::string target, MergeOptions options)
    : m_branch(std::move(branch))
    , m_target(std::move(target))
    , m_options(options)
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoMergeCommand(std::string branch, std::string target, MergeOptions options)
{
    return std::make_unique<GitRepoMergeCommand>(std::move(branch), std::move(target), options);
}

std::string GitRepoMergeCommand::title() const
{
    return "Merge " + shortRefName(m_branch) + " into " + shortRefName(m_target);
}

boost::asio::awaitable<GitCommandResult> GitRepoMergeCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    if (auto refused = refuseOptionLike("branch name", m_target))
        co_return *refused;
    std::vector<std::string> merged(1, m_branch); // a braced list inside co_await trips g++ 12
    if (auto refused = co_await refuseAmbiguousNames(repository, runner, std::move(merged)))
        co_return *refused;
    glimra::logInfo() << "GitRepoMergeCommand: merging " << m_branch << " into " << m_target << " in " << repository;

    std::string errorText;
    int exitCode = co_await runner(checkoutArguments(repository, m_target), makeGitErrorSink(errorText), {});
    if (exitCode != 0) {
        glimra::logWarning() << "GitRepoMergeCommand: checkout of " << m_target << " failed (exit " << exitCode << ")";
        co_return GitCommandResult{exitCode, std::move(errorText), false};
    }

    errorText.clear(); // what the checkout printed is not the merge's business
    std::vector<std::string> arguments{"-C", repository.string(), "merge"};
    const std::pair<bool, const char*> options[] = {
        {m_options.noCommit, "--no-commit"},
        {m_options.squash, "--squash"},
        {m_options.allowUnrelatedHistories, "--allow-unrelated-histories"},
        {m_options.ff, "--ff"},
        {m_options.ffOnly, "--ff-only"},
    };
    for (const auto& [chosen, option] : options) {
        if (chosen)
            arguments.push_back(option);
    }
    arguments.insert(arguments.end(), {"--end-of-options", m_branch});
    exitCode = co_await runner(std::move(arguments), makeGitErrorSink(errorText), {});
    if (exitCode == 0) {
        glimra::logInfo() << "GitRepoMergeCommand: merge succeeded in " << repository;
        co_return GitCommandResult{0, {}, false};
    }
    glimra::logWarning() << "GitRepoMergeCommand: merge of " << m_branch << " into " << m_target << " failed (exit " << exitCode << ")";
    GitCommandResult result{exitCode, std::move(errorText), false};
    result = co_await describeConflictStop(repository, runner, std::move(result));
    co_return result;
}

} // namespace vantor::desktop
