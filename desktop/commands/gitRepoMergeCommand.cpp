#include "desktop/commands/gitRepoMergeCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "common/isolatedName.h"
#include "common/regularFile.h"
#include "desktop/commands/rebaseFolders.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "glimra/common/logging.h"

#include <string_view>

namespace vantor::desktop {

namespace {

/** How git describes a ref it merges by that kind's short name; empty for other names. */
std::string mergedRefDescription(std::string_view fullName)
{
    const std::pair<std::string_view, std::string_view> kinds[] = {
        { "refs/heads/", "branch" }, { "refs/remotes/", "remote-tracking branch" }, { "refs/tags/", "tag" }
    };
    for (const auto& [prefix, kind] : kinds) {
        if (fullName.starts_with(prefix) && fullName.size() > prefix.size())
            return std::string(kind) + " '" + std::string(fullName.substr(prefix.size())) + "'";
    }
    return {};
}

/**
 * The message git writes when it merges `fullName` by its short name, as the
 * paragraphs of "-m": given a full name, git writes it as given ("Merge
 * branch 'refs/heads/x'"). git fmt-merge-msg composes it from the line a
 * merge of the short name hands it, so "into <branch>", merge.log and a
 * tag's message follow the user's configuration as in a plain merge. HEAD
 * must be the branch merged into. Empty when `fullName` is not a full
 * branch, remote-tracking or tag name, or git cannot say: the merge then
 * writes git's own message for the full name.
 *
 * The runner hands over lines without the blank ones, so the paragraphs are
 * found again: the title, the tag's message (whose own blank lines are lost),
 * and the log of the merged commits from its "* <name>:" line on.
 */
boost::asio::awaitable<std::vector<std::string>> shortNameMergeMessage(std::filesystem::path repository,
                                                                       GitProcessRunner runner, std::string fullName)
{
    const std::string description = mergedRefDescription(fullName);
    if (description.empty())
        co_return std::vector<std::string> {};
    const std::string object = co_await objectIdNamed(repository, runner, fullName);
    if (object.empty())
        co_return std::vector<std::string> {};
    // fmt-merge-msg reads what a merge would write into FETCH_HEAD: the object, two tabs, its description.
    const std::filesystem::path source = resolveGitDir(repository) / "vantor-merge-source";
    // Only into a regular file: a FIFO in its place would hold the worker, a link lead the write elsewhere.
    if (!writeRegularFile(source, object + "\t\t" + description + " of .\n")) {
        glimra::logWarning() << "GitRepoMergeCommand: cannot write " << source << "; git writes its own message";
        co_return std::vector<std::string> {};
    }
    std::vector<std::string> lines;
    const auto collect = [&lines](std::string line) { lines.push_back(std::move(line)); };
    std::vector<std::string> compose { "-C", repository.string(), "fmt-merge-msg", "-F", source.string() };
    const int exitCode = co_await runner(std::move(compose), collect, {});
    std::error_code ignored;
    std::filesystem::remove(source, ignored);
    if (exitCode != 0 || lines.empty() || !lines.front().starts_with("Merge "))
        co_return std::vector<std::string> {};

    // A branch's log is headed by its bare name, the other kinds' by their description.
    const std::string head = "* " + (fullName.starts_with("refs/heads/") ? shortRefName(fullName) : description) + ":";
    std::size_t logBegin = lines.size();
    for (std::size_t i = lines.size(); i-- > 1;) {
        if (lines[i] == head || lines[i].starts_with(head + " (")) {
            logBegin = i;
            break;
        }
    }
    // fmt-merge-msg credits the people of the log ("# By …", "# Via …"); a merge that asks no editor does not.
    const auto isCredit = [](std::string_view line) {
        return line.size() > 2 && line[1] == ' '
               && (line.substr(2).starts_with("By ") || line.substr(2).starts_with("Via "));
    };
    std::size_t tagEnd = logBegin;
    while (logBegin < lines.size() && tagEnd > 1 && isCredit(lines[tagEnd - 1]))
        --tagEnd;
    const auto joined = [&lines](std::size_t begin, std::size_t end) {
        std::string text;
        for (std::size_t i = begin; i < end; ++i)
            text += (text.empty() ? "" : "\n") + lines[i];
        return text;
    };
    std::vector<std::string> paragraphs { lines.front() };
    for (std::string paragraph : { joined(1, tagEnd), joined(logBegin, lines.size()) }) {
        if (!paragraph.empty())
            paragraphs.push_back(std::move(paragraph));
    }
    co_return paragraphs;
}

} // namespace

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
    return "Merge " + isolatedName(shortRefName(m_branch)) + " into " + isolatedName(shortRefName(m_target));
}

boost::asio::awaitable<GitCommandResult> GitRepoMergeCommand::execute(std::filesystem::path repository, GitProcessRunner runner)
{
    if (auto refused = refuseOptionLike("branch name", m_target))
        co_return *refused;
    std::vector<std::string> merged(1, m_branch); // a braced list inside co_await trips g++ 12
    if (auto refused = co_await refuseAmbiguousNames(repository, runner, std::move(merged)))
        co_return *refused;
    if (auto refused = co_await refuseMissingBranch(repository, runner, m_target))
        co_return *refused;
    glimra::logInfo() << "GitRepoMergeCommand: merging " << m_branch << " into " << m_target << " in " << repository;

    std::string errorText;
    int exitCode = co_await runner(checkoutArguments(repository, m_target), {},
                                   errorLinesApart(makeGitErrorSink(errorText)));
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
    // The full name keeps the merge on exactly the ref the user chose; the message is the short name's.
    std::vector<std::string> message = co_await shortNameMergeMessage(repository, runner, m_branch);
    for (std::string& paragraph : message)
        arguments.insert(arguments.end(), {"-m", std::move(paragraph)});
    if (!message.empty())
        arguments.push_back("--no-log"); // the message already holds the log merge.log asks for
    arguments.insert(arguments.end(), {"--end-of-options", m_branch});
    exitCode = co_await runner(std::move(arguments), {}, errorLinesApart(makeGitErrorSink(errorText)));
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
