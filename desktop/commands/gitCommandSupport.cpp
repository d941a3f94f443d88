/*
 * Helpers that git commands share around their main run: some refuse bad input, some ask git about
 * the repository, some put a stop or failure into words. A check returns an empty optional when
 * the command may go on and a failed GitCommandResult when it must not. The asynchronous helpers
 * start git through the given runner, gather its lines in locals and then judge the exit code.
 * Those locals and the by-value parameters live in the coroutine frame, which lets the line
 * callbacks refer to them while git runs.
 */
#include "desktop/commands/gitCommandSupport.h"

#include "common/isolatedName.h"
#include "common/textHelpers.h"
#include "desktop/commands/gitRepoRevertPathsCommand.h"
#include "desktop/commands/rebaseState.h"
#include "desktop/commands/rebaseTodo.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

#include <algorithm>

namespace vantor::desktop {

GitCommandResult refusedResult(std::string message)
{
    // Exit code 1 makes a refusal look like a failed git run, so callers can treat both alike.
    GitCommandResult result;
    result.exitCode = 1;
    result.errorMessage = std::move(message);
    result.authenticationFailed = false;
    return result;
}

std::optional<GitCommandResult> refuseOptionLike(std::string_view what, std::string_view value, EchoValue echo)
{
    // Git would read such a value as an option rather than a name. An empty value passes this
    // check.
    if (!value.starts_with('-'))
        return std::nullopt;
    glimra::logWarning() << "gitCommandSupport: refusing a " << what << " that begins with '-'";
    // With echo off, neither the message nor the log line above carries the value, just what kind
    // of value it was.
    const std::string shown = echo == EchoValue::yes ? " '" + isolatedName(value) + "'" : std::string();
    return refusedResult("Invalid " + std::string(what) + shown + ": it cannot begin with '-'");
}

GitRunInput errorLinesApart(ErrorLineHandler onErrorLine, GitRunInput input)
{
    // Replaces just the error handler; whatever else the caller put into input is kept.
    input.onErrorLine = std::move(onErrorLine);
    return input;
}

std::vector<std::string> literalPathspecsEnvironment()
{
    // Makes git take characters such as '*' or a leading ':' in a path literally, so a file named
    // "a*" does not also match "ab".
    return {"GIT_LITERAL_PATHSPECS=1"};
}

std::vector<std::string> checkoutArguments(const std::filesystem::path& repository, const std::string& ref)
{
    // Checking out "refs/heads/main" would detach HEAD at that commit, while "main" switches to
    // the branch, so the prefix is cut. The closing "--" tells git that the name is a revision and
    // not a path.
    constexpr std::string_view branchPrefix = "refs/heads/";
    std::string name = ref.starts_with(branchPrefix) ? ref.substr(branchPrefix.size()) : ref;
    return {"-C", repository.string(), "checkout", std::move(name), "--"};
}

boost::asio::awaitable<std::optional<GitCommandResult>> refuseMissingBranch(std::filesystem::path repository,
                                                                            GitProcessRunner runner, std::string ref)
{
    // Just full branch refs are looked up; a tag, a commit id or a short name goes through
    // unchecked.
    if (!ref.starts_with("refs/heads/"))
        co_return std::nullopt;
    std::vector<std::string> arguments { "-C", repository.string(), "show-ref", "--verify", "--quiet", ref };
    const int exitCode = co_await runner(std::move(arguments), [](std::string) {}, {});
    // With --verify --quiet, show-ref exits with 1 for a ref that does not exist. Another non-zero
    // code means git itself had trouble, which is not proof of a missing branch.
    if (exitCode != 1)
        co_return std::nullopt; // there, or git failing: the command itself says what is wrong
    glimra::logWarning() << "gitCommandSupport: no branch " << ref;
    co_return refusedResult("Branch '" + isolatedName(withoutRefPrefix(ref, "refs/heads/")) + "' does not exist");
}

boost::asio::awaitable<std::string> objectIdNamed(std::filesystem::path repository, GitProcessRunner runner,
                                                  std::string name)
{
    std::vector<std::string> lines;
    std::vector<std::string> arguments { "-C", repository.string(), "rev-parse", "--verify", "--quiet", std::move(name) };
    const int exitCode = co_await runner(std::move(arguments),
                                         [&lines](std::string line) { lines.push_back(std::move(line)); }, {});
    // An empty string stands for failure: git found no such object, or it did not answer with
    // exactly one line.
    co_return exitCode == 0 && lines.size() == 1 ? std::move(lines.front()) : std::string();
}

// Tells a rebase that has stopped from one that is over by reading the state on disk: no rebase in
// progress gives an empty optional, a stop gives a result with exit code 1 and a message on how to
// go on.
std::optional<GitCommandResult> rebaseStopResult(const std::filesystem::path& repository)
{
    const RebaseState state = readRebaseState(repository);
    if (!state.inProgress)
        return std::nullopt;
    glimra::logInfo() << "gitCommandSupport: rebase stopped at " << state.stoppedSha << " in " << repository;
    if (state.stoppedSha.empty())
        return refusedResult("The rebase stopped: continue it when you are done");
    // Seven digits are for display; the log line has the full id. A shorter id is shown whole,
    // since substr stops at the end.
    return refusedResult("Stopped at " + state.stoppedSha.substr(0, 7) + " for editing: amend it, then continue the rebase");
}

// Asks git for unmerged paths after a failed command and, when there are some, puts their number
// in place of the error text. The exit code and the authentication flag of the failure stay as
// they were.
boost::asio::awaitable<GitCommandResult> describeConflictStop(std::filesystem::path repository,
                                                              GitProcessRunner runner, GitCommandResult failed)
{
    std::size_t unmerged = 0;
    std::vector<std::string> arguments{"-C", repository.string(), "-c", "core.quotePath=false", "diff", "--name-only",
                                       "--diff-filter=U"};
    std::function<void(std::string)> countLine = [&unmerged](std::string) { ++unmerged; };
    const int exitCode = co_await runner(std::move(arguments), std::move(countLine), std::vector<std::string>{});
    // If the question fails or finds no conflict, the failure had another cause and keeps its own
    // words.
    if (exitCode != 0 || unmerged == 0)
        co_return failed;
    failed.errorMessage = "stopped with conflicts in " + countedNoun(unmerged, "file", "files");
    co_return failed;
}

std::string localBranchRef(std::string_view branch)
{
    // Works on either form: "main" and "refs/heads/main" both give "refs/heads/main".
    if (branch.starts_with("refs/heads/"))
        return std::string(branch);
    return "refs/heads/" + std::string(branch);
}

std::string withoutRefPrefix(std::string_view name, std::string_view prefix)
{
    // A name without the prefix comes back unchanged.
    return std::string(name.starts_with(prefix) ? name.substr(prefix.size()) : name);
}

namespace {

// The places under "refs/" where git looks for a short name. refuseAmbiguousNames uses the list
// twice, to ask git and to sort the answers, so both passes must see the same candidates.
std::vector<std::string> refsNamedBy(const std::string& name)
{
    return { "refs/" + name, "refs/tags/" + name, "refs/heads/" + name, "refs/remotes/" + name,
             "refs/remotes/" + name + "/HEAD" };
}

} // namespace

boost::asio::awaitable<std::optional<GitCommandResult>> refuseAmbiguousNames(std::filesystem::path repository,
                                                                             GitProcessRunner runner,
                                                                             std::vector<std::string> names)
{
    // A name that begins with "refs/" is already full, and an empty one names nothing; neither can
    // be ambiguous here.
    std::erase_if(names, [](const std::string& name) { return name.starts_with("refs/") || name.empty(); });
    if (names.empty())
        co_return std::nullopt;
    // Every pattern begins with "refs/", so none can be read as an option.
    std::vector<std::string> arguments { "-C", repository.string(), "for-each-ref", "--format=%(refname)" };
    // One git run covers all the names, whose candidates go in as patterns.
    for (const auto& name : names)
        for (auto& ref : refsNamedBy(name))
            arguments.push_back(std::move(ref));
    std::vector<std::string> existing;
    const int exitCode = co_await runner(std::move(arguments),
                                         [&existing](std::string line) { existing.push_back(std::move(line)); }, {});
    if (exitCode != 0)
        co_return std::nullopt; // the command itself will say what is wrong with the repository
    for (const auto& name : names) {
        std::vector<std::string> named;
        // Compares whole names, because for-each-ref also matches below a pattern:
        // "refs/heads/fix" lists "refs/heads/fix/a" as well, which the name "fix" does not mean.
        for (const auto& ref : refsNamedBy(name))
            if (std::find(existing.begin(), existing.end(), ref) != existing.end())
                named.push_back(ref);
        // One match is clear, and none is left for the command itself to report.
        if (named.size() < 2)
            continue;
        glimra::logWarning() << "gitCommandSupport: refusing the ambiguous name " << name;
        std::string refs;
        // Joins the refs as a sentence would: two give "a and b", three give "a, b and c".
        for (std::size_t i = 0; i < named.size(); ++i)
            refs += (i == 0 ? "" : i + 1 == named.size() ? " and " : ", ") + isolatedName(named[i]);
        co_return refusedResult("Ambiguous name '" + isolatedName(name) + "': it names " + refs + "; choose one by its full name");
    }
    co_return std::nullopt;
}

boost::asio::awaitable<std::expected<std::filesystem::path, GitCommandResult>> workTreeTop(std::filesystem::path repository,
                                                                                         GitProcessRunner runner)
{
    std::string errorText;
    std::string top;
    std::vector<std::string> arguments{"-C", repository.string(), "rev-parse", "--show-toplevel"};
    const int exitCode = co_await runner(std::move(arguments),
                                         [&](std::string line) {
                                             // Takes just an absolute path as the answer, so other
                                             // output cannot end up as the folder.
                                             if (line.starts_with('/'))
                                                 top = line;
                                         },
                                         errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode != 0 || top.empty()) {
        glimra::logWarning() << "gitCommandSupport: " << repository << " is no working tree: " << errorText;
        // Exit code 0 without a path still has to count as a failure, so it becomes 1; another
        // code is passed on. Git's own error text is preferred to the general message.
        co_return std::unexpected(GitCommandResult{exitCode == 0 ? 1 : exitCode,
                                                   errorText.empty() ? "Not a working tree: " + repository.string()
                                                                     : std::move(errorText),
                                                   false});
    }
    co_return std::filesystem::path(top);
}

// Completes staged renames of which the caller named one side: with a renamed to b, the paths {b}
// become {b, a}. Added partners go at the end, after the given paths in their old order.
boost::asio::awaitable<std::vector<std::string>> withStagedRenamePartners(std::filesystem::path repository,
                                                                          GitProcessRunner runner,
                                                                          std::vector<std::string> paths)
{
    // "R100<TAB>old<TAB>new"; names with unusual bytes come quoted, so a tab or newline never splits one.
    std::vector<std::pair<std::string, std::string>> renames;
    auto collect = [&renames](std::string line) {
        // Other status letters describe a single path and have no partner to add.
        if (line.size() < 2 || line[0] != 'R')
            return;
        const auto fields = splitOn(line, '\t');
        if (fields.size() == 3)
            renames.emplace_back(unquoteGitPath(fields[1]), unquoteGitPath(fields[2]));
    };
    // -M asks for rename detection whatever the user's configuration says; without it a rename
    // would be listed as a deletion and an addition.
    std::vector<std::string> arguments{"-C", repository.string(), "-c", "core.quotePath=false", "diff", "--cached",
                                       "--name-status", "-M", "--no-ext-diff"};
    const int exitCode = co_await runner(std::move(arguments), std::move(collect), std::vector<std::string>{});
    if (exitCode != 0) {
        glimra::logWarning() << "withStagedRenamePartners: git diff failed (exit " << exitCode << ")";
        // Falls back to the paths as given, so the caller gets no error from here, just a list
        // without partners.
        co_return paths;
    }
    // Only the first `given` entries count as named by the caller, so a partner added in the loop
    // cannot pull in another. The lambda asks for begin() anew on each call, because push_back may
    // move the vector's storage.
    const std::size_t given = paths.size();
    auto named = [&paths, given](const std::string& name) {
        return std::find(paths.begin(), paths.begin() + std::ptrdiff_t(given), name) != paths.begin() + std::ptrdiff_t(given);
    };
    for (const auto& [oldPath, newPath] : renames) {
        const bool hasOld = named(oldPath);
        const bool hasNew = named(newPath);
        // Both sides named, or neither, needs nothing. The search covers the added entries too, so
        // no partner is added twice.
        if (hasOld != hasNew && std::find(paths.begin(), paths.end(), hasOld ? newPath : oldPath) == paths.end())
            paths.push_back(hasOld ? newPath : oldPath);
    }
    co_return paths;
}

boost::asio::awaitable<std::expected<std::size_t, GitCommandResult>> objectIdDigits(std::filesystem::path repository,
                                                                                  GitProcessRunner runner)
{
    std::string format;
    std::string errorText;
    std::vector<std::string> arguments{"-C", repository.string(), "rev-parse", "--show-object-format"};
    const int exitCode = co_await runner(std::move(arguments),
                                         [&](std::string line) {
                                             // Accepts just the two formats whose id length is
                                             // known here; another answer leaves format empty and
                                             // ends in the error below, even with exit code 0.
                                             if (line == "sha1" || line == "sha256")
                                                 format = line;
                                         },
                                         errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode == 0 && format == "sha1")
        co_return sha1IdDigits;
    if (exitCode == 0 && format == "sha256")
        co_return sha256IdDigits;
    glimra::logWarning() << "gitCommandSupport: no object format known for " << repository << ": " << errorText;
    // Unlike workTreeTop, this reports exit code 1 whatever git returned.
    co_return std::unexpected(refusedResult(errorText.empty() ? "Unknown object format of " + repository.string()
                                                               : std::move(errorText)));
}

void appendIdentityConfig(std::vector<std::string>& arguments, const std::string& userName, const std::string& userEmail)
{
    // Git accepts -c just before its subcommand, so call this before that is appended. Name and
    // email are handled separately, and an empty one leaves git's own configuration in force.
    if (!userName.empty()) {
        arguments.emplace_back("-c");
        arguments.push_back("user.name=" + userName);
    }
    if (!userEmail.empty()) {
        arguments.emplace_back("-c");
        arguments.push_back("user.email=" + userEmail);
    }
}

} // namespace vantor::desktop
