#include "desktop/commands/gitRepoInteractiveRebaseCommand.h"

#include "common/regularFile.h"
#include "common/textHelpers.h"
#include "desktop/commands/gitCommandSupport.h"
#include "desktop/commands/rebaseFolders.h"
#include "desktop/commands/rebaseTodo.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

#include <charconv>

namespace vantor::desktop {

namespace fs = std::filesystem;

namespace {

/** Writes into a regular file only: a FIFO or a link put in the git folder in its place is refused, never waited on. */
bool writeBinaryFile(const fs::path& path, std::string_view bytes)
{
    const auto written = writeRegularFile(path, bytes);
    if (!written)
        glimra::logWarning() << "GitRepoInteractiveRebaseCommand: cannot write " << path << ": "
                             << regularFileErrorText(written.error());
    return written.has_value();
}

std::string quotedPath(const fs::path& path)
{
    return shellQuote(path.generic_string());
}

/** The message number of a reword exec line that buildRebaseTodo wrote, or nothing for any other line. */
std::optional<std::size_t> rewordExecNumber(std::string_view line)
{
    constexpr std::string_view markerStart = "@@VANTOR_MSGFILE_";
    if (!line.starts_with(rebaseRewordExecPrefix))
        return std::nullopt;
    line.remove_prefix(rebaseRewordExecPrefix.size());
    if (!line.starts_with(markerStart) || !line.ends_with("@@"))
        return std::nullopt;
    const std::string_view digits = line.substr(markerStart.size(), line.size() - markerStart.size() - 2);
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return n;
}

bool foldsIntoPrevious(std::string_view line)
{
    return line.starts_with("squash ") || line.starts_with("fixup ");
}

/**
 * Turns each reword exec line into a guarded one. Before the reword's pick an
 * exec line records HEAD; after the pick (and its squashes and fixups) the
 * amend runs only when HEAD has moved since, that is when the pick made a
 * commit. A pick skipped after a conflict leaves HEAD where it was, and the
 * message is not put on the commit before it.
 */
std::string guardRewordExecs(std::string_view todo, const fs::path& messageDir)
{
    std::vector<std::string> lines;
    while (!todo.empty()) {
        const auto end = todo.find('\n');
        const std::string_view line = todo.substr(0, end);
        todo = end == std::string_view::npos ? std::string_view{} : todo.substr(end + 1);

        const auto n = rewordExecNumber(line);
        if (!n) {
            lines.emplace_back(line);
            continue;
        }
        const std::string headFile = quotedPath(messageDir / ("head-" + std::to_string(*n)));
        const std::string messageFile = quotedPath(messageDir / ("msg-" + std::to_string(*n)));
        auto pick = lines.end();
        while (pick != lines.begin() && foldsIntoPrevious(*std::prev(pick)))
            --pick;
        if (pick != lines.begin())
            --pick;
        lines.insert(pick, "exec git rev-parse --verify HEAD >" + headFile);
        lines.push_back("exec test \"$(git rev-parse --verify HEAD)\" = \"$(cat " + headFile + ")\" || git commit --amend -F "
                        + messageFile);
    }
    std::string guarded;
    for (const std::string& line : lines)
        guarded += line + "\n";
    return guarded;
}

/** The id of git's batch answer `line` that names no commit ("<id>^{commit} missing", or "ambiguous"), if it is one. */
std::optional<std::string_view> idOfNoCommit(std::string_view line)
{
    constexpr std::string_view peeled = "^{commit} ";
    for (std::string_view answer : {"missing", "ambiguous"}) {
        if (line.ends_with(answer) && line.substr(0, line.size() - answer.size()).ends_with(peeled))
            return line.substr(0, line.size() - answer.size() - peeled.size());
    }
    return std::nullopt;
}

/** The first step of the plan that names `id`, if any. */
std::optional<std::size_t> stepNaming(const RebasePlan& plan, std::string_view id)
{
    for (std::size_t n = 0; n < plan.steps.size(); ++n)
        if (plan.steps[n].commitId == id)
            return n;
    return std::nullopt;
}

/**
 * A well-formed id may still name no commit here (none at all, a tree, a
 * commit of another repository): git would stop on it with the rebase begun.
 * One git run reads every id of the plan on its standard input, so a plan of
 * any length fits, and answers for each whether it names a commit; gives the
 * failed result to report, or nothing when git answered "commit" for them all.
 */
boost::asio::awaitable<std::optional<GitCommandResult>> refuseIdsOfNoCommit(const fs::path& repository,
                                                                          GitProcessRunner runner, const RebasePlan& plan)
{
    GitRunInput input;
    for (const RebasePlanStep& step : plan.steps)
        input.standardInput += step.commitId + "^{commit}\n"; // hexadecimal (buildRebaseTodo checked them)
    std::vector<std::string> arguments{"-C", repository.string(), "cat-file", "--batch-check=%(objecttype)"};
    std::size_t commits = 0;
    std::optional<std::size_t> refused;
    std::string errorText;
    const int exitCode = co_await runner(std::move(arguments),
                                         [&](std::string line) {
                                             if (line == "commit") {
                                                 ++commits;
                                                 return;
                                             }
                                             const auto id = idOfNoCommit(line);
                                             if (id && !refused)
                                                 refused = stepNaming(plan, *id); // git answers in the plan's order
                                         },
                                         errorLinesApart(makeGitErrorSink(errorText), std::move(input)));
    if (exitCode == 0 && !refused && commits == plan.steps.size())
        co_return std::nullopt;
    if (exitCode == 0 && refused) {
        glimra::logWarning() << "GitRepoInteractiveRebaseCommand: refusing the plan: " << plan.steps[*refused].commitId
                             << " names no commit";
        co_return refusedResult("Step " + std::to_string(*refused + 1) + " of the plan names no commit of this repository ("
                                + plan.steps[*refused].commitId.substr(0, 7) + "); nothing was changed");
    }
    glimra::logWarning() << "GitRepoInteractiveRebaseCommand: cannot check the plan (exit " << exitCode << ", "
                         << commits << " of " << plan.steps.size() << " answered): " << errorText;
    if (errorText.empty())
        errorText = exitCode != 0 ? "git exited with " + std::to_string(exitCode)
                                  : "git checked " + std::to_string(commits) + " of "
                                        + countedNoun(plan.steps.size(), "step", "steps");
    co_return refusedResult("Cannot check the commits of the plan: " + errorText + "; nothing was changed");
}

} // namespace

std::string shellQuote(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

GitRepoInteractiveRebaseCommand::GitRepoInteractiveRebaseCommand(RebasePlan plan)
    : m_plan(std::move(plan))
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoInteractiveRebaseCommand(RebasePlan plan)
{
    return std::make_unique<GitRepoInteractiveRebaseCommand>(std::move(plan));
}

std::string GitRepoInteractiveRebaseCommand::title() const
{
    return "Rebase " + countedNoun(m_plan.steps.size(), "commit", "commits") + " onto " + m_plan.onto.substr(0, 7);
}

boost::asio::awaitable<GitCommandResult> GitRepoInteractiveRebaseCommand::execute(std::filesystem::path repository,
                                                                                 GitProcessRunner runner)
{
    // git finds the working tree before anything is written into its git folder: a plain
    // folder must not get a ".git", and a subfolder must not get one of its own.
    auto top = co_await workTreeTop(repository, runner);
    if (!top)
        co_return top.error();
    repository = std::move(*top);
    glimra::logInfo() << "GitRepoInteractiveRebaseCommand: rebasing " << m_plan.steps.size() << " commit(s) onto "
                      << m_plan.onto << " in " << repository;
    // A stopped rebase still reads its message files; starting over them would rewrite its commits wrongly.
    if (isRebaseInProgress(repository))
        co_return refusedResult("A rebase is already in progress: continue or abort it first");

    const auto idDigits = co_await objectIdDigits(repository, runner);
    if (!idDigits)
        co_return idDigits.error();
    const auto built = buildRebaseTodo(m_plan, *idDigits);
    if (!built) {
        glimra::logWarning() << "GitRepoInteractiveRebaseCommand: refusing the plan: " << built.error();
        co_return refusedResult(built.error());
    }
    if (auto refused = co_await refuseIdsOfNoCommit(repository, runner, m_plan))
        co_return *refused;
    const RebaseTodoScript& script = *built;
    // Git runs the exec lines and the sequence editor in the work tree, so the paths must not be relative.
    std::error_code error;
    const fs::path messageDir = fs::absolute(rebaseMessageDir(repository), error).lexically_normal();
    if (error)
        co_return refusedResult("Could not create the rebase message directory");
    fs::remove_all(messageDir, error); // a leftover of an earlier run goes; none is no error
    if (!fs::create_directories(messageDir, error) && (error || !fs::is_directory(messageDir)))
        co_return refusedResult("Could not create the rebase message directory");

    for (std::size_t n = 0; n < script.messages.size(); ++n) {
        if (!writeBinaryFile(messageDir / ("msg-" + std::to_string(n)), script.messages[n]))
            co_return refusedResult("Could not write the rebase message file");
    }
    const fs::path todoFile = messageDir / "git-rebase-todo";
    if (!writeBinaryFile(todoFile, guardRewordExecs(script.todo, messageDir)))
        co_return refusedResult("Could not write the rebase todo file");

    std::string errorText;
    std::vector<std::string> arguments{"-C", repository.string(), "rebase", "-i", "--end-of-options", m_plan.onto};
    std::vector<std::string> environment{"GIT_SEQUENCE_EDITOR=cp " + quotedPath(todoFile)};
    const int exitCode = co_await runner(std::move(arguments), {},
                                         errorLinesApart(makeGitErrorSink(errorText), std::move(environment)));

    GitCommandResult result{exitCode, std::move(errorText), false};
    if (exitCode != 0) {
        glimra::logWarning() << "GitRepoInteractiveRebaseCommand: rebase stopped/failed (exit " << exitCode << ")";
    } else if (auto stop = rebaseStopResult(repository)) {
        result = std::move(*stop);
    } else {
        glimra::logInfo() << "GitRepoInteractiveRebaseCommand: rebase completed in " << repository;
    }
    cleanupRebaseMessageDir(repository);
    co_return result;
}

} // namespace vantor::desktop
