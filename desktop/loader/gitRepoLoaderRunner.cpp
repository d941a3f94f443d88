#include "desktop/loader/gitRepoLoaderRunner.h"

#include "desktop/git/gitExecutableInUse.h"

#include "common/textHelpers.h"
#include "desktop/git/errorOutput.h"
#include "desktop/git/gitError.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/git/gitProcess.h"
#include "desktop/git/gitSubcommand.h"
#include "desktop/git/standardInputFile.h"
#include "desktop/loader/gitRepoLoaderEnvironment.h"
#include "desktop/loader/gitRunWatch.h"
#include "desktop/loader/gitRepoLoaderSupport.h"
#include "glimra/common/logging.h"

#include <boost/asio/error.hpp>
#include <boost/asio/multiple_exceptions.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace vantor::desktop {

namespace asio = boost::asio;

namespace {

/** How long a git the loader ends gets, after SIGTERM, to remove its lock files before SIGKILL. */
constexpr std::chrono::milliseconds endGrace { 500 };

/**
 * The exception that counts: coroutines joined with && that fail together
 * throw asio::multiple_exceptions, whose first exception is the cause.
 * `holder` keeps the returned exception alive.
 */
const std::exception& causeOf(const std::exception& error, std::exception_ptr& holder)
{
    const std::exception* cause = &error;
    while (auto* several = dynamic_cast<const asio::multiple_exceptions*>(cause)) {
        std::exception_ptr first = several->first_exception();
        try {
            std::rethrow_exception(first);
        } catch (const std::exception& thrown) {
            holder = first;
            cause = &thrown;
            continue;
        } catch (...) {
        }
        break;
    }
    return *cause;
}

std::string joinedArguments(const std::vector<std::string>& args)
{
    std::string joined;
    for (const std::string& arg : args) {
        if (!joined.empty())
            joined += ' ';
        joined += arg;
    }
    return joined;
}

asio::awaitable<std::expected<std::string, std::error_code>> runCatchingErrors(std::filesystem::path git,
                                                                               std::filesystem::path repo,
                                                                               std::vector<std::string> args)
{
    std::error_code failure;
    try {
        co_return co_await runGit(git, repo, std::move(args));
    } catch (const std::exception& error) {
        std::exception_ptr holder;
        if (isCancellation(error)) {
            failure = makeGitErrorCode(GitError::cancelled);
        } else if (auto* failed = dynamic_cast<const GitRunError*>(&causeOf(error, holder))) {
            // A failure is often an answer the query reads (a key not set, no common ancestor), and git's
            // standard error is logged already.
            if (dynamic_cast<const GitFailureError*>(failed))
                glimra::logInfo() << "gitRepoLoader: " << failed->what();
            else
                glimra::logWarning() << "gitRepoLoader: " << failed->what();
            failure = failed->code();
        } else {
            glimra::logWarning() << "gitRepoLoader: git command failed: " << causeOf(error, holder).what();
            failure = makeGitErrorCode(GitError::commandFailed);
        }
    } catch (...) {
        failure = makeGitErrorCode(GitError::commandFailed);
    }
    co_return std::unexpected(failure);
}

bool findsNothing(const std::vector<std::string>& args, int exitCode, std::string_view standardError);

} // namespace

ChildProcess loader::startGit(const asio::any_io_executor& executor, const std::filesystem::path& git,
                             const std::filesystem::path& repo, const std::vector<std::string>& args,
                             const std::vector<std::string>& extraEnvironment, std::string_view standardInput)
{
    // The user stopped this repository's git: another would wait on what those waited on.
    if (GitRunWatch::isStopped(repo))
        throwStopped(repo, args);
    const std::vector<std::string>& overrides = loaderConfigOverrides();
    std::vector<std::string> arguments;
    arguments.reserve(args.size() + overrides.size() + 2);
    arguments.push_back("-C");
    arguments.push_back(repo.string());
    arguments.insert(arguments.end(), overrides.begin(), overrides.end());
    arguments.insert(arguments.end(), args.begin(), args.end());
    std::vector<std::string> environment = loaderGitEnvironment(extraEnvironment);
    const UniqueFd input = standardInput.empty() ? UniqueFd() : standardInputHolding(standardInput);
    return ChildProcess::start(executor, git, arguments, &environment, input.get()); // git reads its own copy
}

void loader::throwStopped(const std::filesystem::path& repo, const std::vector<std::string>& args)
{
    const std::error_code stopped =
        makeGitWordsErrorCode(gitCommandName(args) + " was stopped while it waited", GitError::commandFailed);
    glimra::logWarning() << "gitRepoLoader: " << stopped.message() << ": " << repo.string();
    throw GitFailureError(stopped, stopped.message() + ": " + repo.string());
}

void loader::finishGitRun(int exitCode, std::string_view standardError, const std::filesystem::path& repo,
                          const std::vector<std::string>& args, UnknownRevision unknownRevision)
{
    if (exitCode == 0)
        return;
    std::size_t end = standardError.find_last_not_of(" \r\n");
    std::string_view words = end == std::string_view::npos ? std::string_view() : standardError.substr(0, end + 1);
    if (!words.empty())
        glimra::logWarning() << "git stderr: " << words;
    auto refusal = gitRefusal(exitCode, standardError);
    if (refusal == GitError::unknownRevision && unknownRevision == UnknownRevision::isAnswer)
        return; // the query reads "no such stash" or "no such commit" from the empty output
    if (refusal)
        throw GitRefusalError(refusalErrorCode(*refusal, standardError),
                              makeGitErrorCode(*refusal).message() + ": " + repo.string() + ": "
                                  + std::string(words.substr(0, words.find('\n'))));
    if (namesUnbornHead(standardError))
        return; // a branch without commits: its history is empty
    if (findsNothing(args, exitCode, standardError))
        return; // the query reads "none" from the empty output
    const std::error_code failure = failureErrorCode(args, exitCode, standardError);
    throw GitFailureError(failure, failure.message() + ": " + repo.string());
}

asio::awaitable<PipeReadEnds> loader::readGitPipes(ChildProcess& process, GitRunWatch::Noted& noted,
                                                   asio::awaitable<boost::system::error_code> output,
                                                   asio::awaitable<boost::system::error_code> errors)
{
    PipeReadEnds ends;
    std::exception_ptr failure;
    try {
        ends = co_await readBothPipes(std::move(output), std::move(errors));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || ends.passedCap() || ends.cancelled()) {
        noted.end(); // before git is reaped
        // A cancelled query waits for git's end too: this await must not throw the cancellation.
        co_await asio::this_coro::throw_if_cancelled(false);
        co_await process.terminate(endGrace);
        co_await asio::this_coro::throw_if_cancelled(true);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return ends;
}

asio::awaitable<bool> loader::readGitOutput(std::filesystem::path git, std::filesystem::path repo,
                                            std::vector<std::string> args,
                                            std::function<bool(std::string_view)> take, bool differencesExit)
{
    ChildProcess process = startGit(co_await asio::this_coro::executor, git, repo, args);
    GitRunWatch::Noted noted(process, repo, args); // goes before the process: ended before git is reaped
    bool stopped = false;
    ErrorOutput err;
    auto output = readPipe(process.standardOutput(), [&](std::string_view chunk) {
        stopped = !take(chunk);
        return !stopped;
    });
    auto errors = drainErrorPipe(process.standardError(), err);
    const PipeReadEnds ends = co_await readGitPipes(process, noted, std::move(output), std::move(errors));
    if (ends.cancelled())
        throw boost::system::system_error(asio::error::operation_aborted);
    const bool killed = noted.end();
    int exitCode = co_await process.wait();
    if (killed)
        throwStopped(repo, args);
    if (!stopped) {
        if (differencesExit && exitCode == 1)
            exitCode = 0;
        finishGitRun(exitCode, err.text(), repo, args);
    }
    co_return stopped;
}

namespace {

bool mentions(std::string_view text, std::string_view words)
{
    return text.find(words) != std::string_view::npos;
}

/**
 * git's last message that begins with `prefix` ("fatal: "), without it, its
 * lines joined by single spaces and made fit to show (readableWords); empty
 * without one. The last: whatever git, or a filter it ran, wrote before, git's
 * own reason ends what it wrote.
 */
std::string messageWords(std::string_view standardError, std::string_view prefix)
{
    std::size_t at = standardError.rfind("\n" + std::string(prefix));
    if (at != std::string_view::npos)
        at += 1 + prefix.size();
    else if (standardError.starts_with(prefix))
        at = prefix.size();
    else
        return {};
    std::string words;
    for (char c : readableWords(standardError.substr(at))) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (blank && (words.empty() || words.back() == ' '))
            continue;
        words += blank ? ' ' : c;
    }
    if (words.ends_with(' '))
        words.pop_back();
    constexpr std::size_t longest = 400;
    if (words.size() > longest) {
        std::size_t cut = longest;
        while (cut > 0 && isUtf8ContinuationByte(words[cut]))
            --cut; // not inside a character
        words = words.substr(0, cut) + "\xE2\x80\xA6";
    }
    return words;
}

std::string fatalWords(std::string_view standardError)
{
    return messageWords(standardError, "fatal: ");
}

/**
 * git merge-base (commits without a common ancestor) and git show-ref (a
 * repository without refs) say nothing and exit with 1 when they find nothing.
 */
bool findsNothing(const std::vector<std::string>& args, int exitCode, std::string_view standardError)
{
    const std::string_view subcommand = gitSubcommand(args);
    return exitCode == 1 && (subcommand == "merge-base" || subcommand == "show-ref")
        && standardError.find_first_not_of(" \r\n") == std::string_view::npos;
}

/**
 * git stops before running any command when it cannot read its configuration
 * (a file of the user's, the system's or the repository's): "bad config line",
 * "bad boolean config value", "unknown error occurred while reading the
 * configuration files" and the like, or a value it cannot use.
 */
bool isConfigurationFailure(std::string_view fatal)
{
    for (std::string_view opening : {"bad zlib compression level", "failed to expand user dir", "unknown repository extension"})
        if (fatal.starts_with(opening))
            return true;
    return mentions(fatal, " config ") || mentions(fatal, " configuration ");
}

} // namespace

std::error_code refusalErrorCode(GitError refusal, std::string_view standardError)
{
    if (refusal != GitError::unreadableConfiguration)
        return makeGitErrorCode(refusal);
    const std::string words = fatalWords(standardError);
    return words.empty() ? makeGitErrorCode(refusal) : makeGitWordsErrorCode(words, refusal);
}

std::error_code failureErrorCode(const std::vector<std::string>& args, int exitCode, std::string_view standardError)
{
    std::string words = fatalWords(standardError);
    if (words.empty())
        words = messageWords(standardError, "error: ");
    if (words.empty())
        words = "exit code " + std::to_string(exitCode);
    return makeGitWordsErrorCode(gitCommandName(args) + " failed: " + words, GitError::commandFailed);
}

bool namesUnbornHead(std::string_view standardError)
{
    for (std::string_view opening : {"fatal: ambiguous argument '", "fatal: bad revision '", "fatal: bad object "})
        if (standardError.starts_with(opening) && standardError.substr(opening.size()).starts_with("HEAD'"))
            return true;
    // git log with no revision on a branch without commits
    return standardError.starts_with("fatal: your current branch '")
        && mentions(standardError.substr(0, standardError.find('\n')), "' does not have any commits yet");
}

std::optional<GitError> gitRefusal(int exitCode, std::string_view standardError)
{
    if (exitCode == 0)
        return std::nullopt;
    // git's fatal messages begin the text; diff outside a repository only warns (and exits 129).
    if (standardError.starts_with("fatal: cannot change to "))
        return mentions(standardError.substr(0, standardError.find('\n')), "No such file or directory")
            ? GitError::missingFolder
            : GitError::notARepository;
    if (standardError.starts_with("fatal: invalid gitfile format")
        || standardError.starts_with("fatal: not a git repository: "))
        return GitError::brokenGitFile; // a ".git" file that is garbage or names a missing folder
    if (standardError.starts_with("fatal: not a git repository")
        || mentions(standardError, "Not a git repository. Use --no-index"))
        return GitError::notARepository;
    if (standardError.starts_with("fatal: this operation must be run in a work tree"))
        return GitError::bareRepository;
    // git stash names a stash it does not hold so, and exits with 1.
    if (standardError.starts_with("error: ")
        && mentions(standardError.substr(0, standardError.find('\n')), " is not a valid reference"))
        return GitError::unknownRevision;
    if (exitCode != 128)
        return std::nullopt;
    // HEAD of a branch without commits yet: an empty history, not a wrong name.
    if (namesUnbornHead(standardError))
        return std::nullopt;
    // A name, a range or a reflog entry ("stash@{5}") that names nothing; rev-parse --verify says only that.
    for (std::string_view opening : {"fatal: ambiguous argument '", "fatal: bad revision '", "fatal: bad object ",
                                     "fatal: Invalid revision range ", "fatal: log for '"})
        if (standardError.starts_with(opening))
            return GitError::unknownRevision;
    if (fatalWords(standardError) == "Needed a single revision")
        return GitError::unknownRevision;
    if (isConfigurationFailure(fatalWords(standardError)))
        return GitError::unreadableConfiguration;
    return std::nullopt;
}

bool isUnusableRepository(int exitCode, std::string_view standardError)
{
    auto refusal = gitRefusal(exitCode, standardError);
    return refusal && *refusal != GitError::unknownRevision;
}

bool isCancellation(const std::exception& error)
{
    std::exception_ptr holder;
    auto* systemError = dynamic_cast<const boost::system::system_error*>(&causeOf(error, holder));
    return systemError && systemError->code() == asio::error::operation_aborted;
}

std::error_code errorFromException(const std::exception& error)
{
    std::exception_ptr holder;
    const std::exception& cause = causeOf(error, holder);
    glimra::logWarning() << "gitRepoLoader: " << cause.what();
    if (auto* failed = dynamic_cast<const GitRunError*>(&cause))
        return failed->code();
    return makeGitErrorCode(isCancellation(error) ? GitError::cancelled : GitError::commandFailed);
}

GitCommandRunner makeSubprocessRunner(std::filesystem::path git)
{
    // Each call copies the path into its own task, so a task never refers back to this callable.
    return [git = std::move(git)](std::filesystem::path repo, std::vector<std::string> args) {
        return runCatchingErrors(git, std::move(repo), std::move(args));
    };
}

GitCommandRunner makeSubprocessRunner(std::shared_ptr<GitExecutableInUse> git)
{
    return [git = std::move(git)](std::filesystem::path repo, std::vector<std::string> args) {
        return runCatchingErrors(git->path(), std::move(repo), std::move(args));
    };
}

asio::awaitable<std::string> runGit(const std::filesystem::path& git, const std::filesystem::path& repo,
                                    std::vector<std::string> args, std::size_t outputCap, std::string standardInput,
                                    std::vector<std::string> extraEnvironment)
{
    glimra::logInfo() << "git[" << git << "]: -C " << repo << ' ' << joinedArguments(args);
    auto cancellation = co_await asio::this_coro::cancellation_state;
    if (cancellation.cancelled() != asio::cancellation_type::none)
        throw boost::system::system_error(asio::error::operation_aborted);

    // Leaving this frame unfinished (destroyed) still kills and reaps git.
    ChildProcess process = loader::startGit(co_await asio::this_coro::executor, git, repo, args, extraEnvironment, standardInput);
    GitRunWatch::Noted noted(process, repo, args); // goes before the process: ended before git is reaped
    std::string out;
    ErrorOutput err;
    const PipeReadEnds ends =
        co_await loader::readGitPipes(process, noted, drainPipe(process.standardOutput(), out, outputCap),
                                      drainErrorPipe(process.standardError(), err));
    if (ends.output == asio::error::message_size) {
        glimra::logWarning() << "git[" << git << "]: -C " << repo << ": output exceeded " << outputCap
                             << " bytes; terminating";
        throw boost::system::system_error(asio::error::message_size);
    }
    if (ends.cancelled())
        throw boost::system::system_error(asio::error::operation_aborted);
    const bool stopped = noted.end();
    int exitCode = co_await process.wait();
    if (stopped)
        loader::throwStopped(repo, args);
    loader::finishGitRun(exitCode, err.text(), repo, args);
    co_return out;
}

} // namespace vantor::desktop
