/*
 * Small helpers for running git commands: they build arguments and environment entries, and turn
 * refusals and stops into results with a readable message. Functions that return an optional
 * result give nullopt when there is nothing to report, so the caller carries on. The conflict
 * helper runs git once more, through the runner it is given, to improve the message of a failure.
 */
#include "desktop/gitCommandSupport.h"

#include "desktop/rebaseState.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

// Exit code 1 makes a command that never ran look like one that failed, so callers handle both
// alike.
GitCommandResult refusedResult(std::string message)
{
    GitCommandResult result;
    result.exitCode = 1;
    result.errorMessage = std::move(message);
    result.authenticationFailed = false;
    return result;
}

// Git would read a value such as "--force" as an option where a name is meant. An empty value
// passes this check.
std::optional<GitCommandResult> refuseOptionLike(std::string_view what, std::string_view value, EchoValue echo)
{
    if (!value.starts_with('-'))
        return std::nullopt;
    glimra::logWarning() << "gitCommandSupport: refusing a " << what << " that begins with '-'";
    // The value is shown only on request; otherwise the message names just its kind.
    const std::string shown = echo == EchoValue::yes ? " '" + std::string(value) + "'" : std::string();
    return refusedResult("Invalid " + std::string(what) + shown + ": it cannot begin with '-'");
}

// Makes git take a path such as "*.txt" as that very name, not as a pattern.
std::vector<std::string> literalPathspecsEnvironment()
{
    return {"GIT_LITERAL_PATHSPECS=1"};
}

std::vector<std::string> checkoutArguments(const std::filesystem::path& repository, const std::string& ref)
{
    // The closing "--" tells git that `ref` is a revision, even when a file has the same name.
    return {"-C", repository.string(), "checkout", ref, "--"};
}

std::optional<GitCommandResult> rebaseStopResult(const std::filesystem::path& repository)
{
    const RebaseState state = readRebaseState(repository);
    if (!state.inProgress)
        return std::nullopt;
    glimra::logInfo() << "gitCommandSupport: rebase stopped at " << state.stoppedSha << " in " << repository;
    // A rebase can be in progress without a recorded commit; the message then names none.
    if (state.stoppedSha.empty())
        return refusedResult("The rebase stopped: continue it when you are done");
    return refusedResult("Stopped at " + state.stoppedSha.substr(0, 7) + " for editing: amend it, then continue the rebase");
}

// Takes its parameters by value, since a coroutine can be suspended after the caller's own objects
// are gone. The failed result comes back with at most its message changed.
boost::asio::awaitable<GitCommandResult> describeConflictStop(std::filesystem::path repository,
                                                              GitProcessRunner runner, GitCommandResult failed)
{
    std::size_t unmerged = 0;
    std::vector<std::string> arguments{"-C", repository.string(), "-c", "core.quotePath=false", "diff", "--name-only",
                                       "--diff-filter=U"};
    // Captures a local by reference, which holds because the run is awaited before this coroutine
    // ends. The diff prints a line per conflicted path, so the lines are counted and their text
    // ignored.
    std::function<void(std::string)> countLine = [&unmerged](std::string) { ++unmerged; };
    const int exitCode = co_await runner(std::move(arguments), std::move(countLine), std::vector<std::string>{});
    // When the count fails or finds nothing, the original error says more.
    if (exitCode != 0 || unmerged == 0)
        co_return failed;
    failed.errorMessage = "stopped with conflicts in " + countedNoun(unmerged, "file", "files");
    co_return failed;
}

// 1 gives "1 file"; 0 and 2 give "0 files" and "2 files".
std::string countedNoun(std::size_t count, std::string_view singular, std::string_view plural)
{
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

// The full name keeps a branch "main" apart from a tag "main".
std::string localBranchRef(std::string_view branch)
{
    return "refs/heads/" + std::string(branch);
}

// Git accepts -c only before the subcommand, so call this before adding that. An empty name or
// email adds nothing and leaves git's own configuration in force.
void appendIdentityConfig(std::vector<std::string>& arguments, const std::string& userName, const std::string& userEmail)
{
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
