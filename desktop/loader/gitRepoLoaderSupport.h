#pragma once

// Private to the loader's sources: small pieces every query shares.

#include "desktop/git/childProcess.h"
#include "desktop/git/errorOutput.h"
#include "desktop/git/gitError.h"
#include "desktop/git/gitProcess.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/loader/gitRepoLoaderRunner.h"
#include "desktop/loader/gitRepoLoaderStepTimer.h"
#include "desktop/loader/gitRunWatch.h"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace vantor::desktop::loader {

inline std::unexpected<std::error_code> failure(GitError error)
{
    return std::unexpected(makeGitErrorCode(error));
}

/**
 * The text of a run whose failure only means "nothing known" (a key not set,
 * an extra that may be missing): a failed run counts as empty output. A cancelled run ends the query instead, with the
 * operation_aborted error that a cancelled await throws.
 */
inline std::string outputOrEmpty(std::expected<std::string, std::error_code>&& result)
{
    if (result)
        return std::move(*result);
    if (result.error() == GitError::cancelled)
        throw boost::system::system_error(boost::asio::error::operation_aborted);
    return {};
}

/**
 * An argument list. Coroutines build theirs with this call: g++ 12 miscompiles
 * a braced list of strings inside a co_await expression.
 */
template<typename... Parts>
std::vector<std::string> argv(Parts&&... parts)
{
    return {std::string(std::forward<Parts>(parts))...};
}

/** `head` followed by "--end-of-options" and the revisions, then "--": no revision can pass for an option or a path. */
inline std::vector<std::string> withRevisions(std::vector<std::string> head, const std::vector<std::string>& revisions)
{
    head.push_back("--end-of-options");
    head.insert(head.end(), revisions.begin(), revisions.end());
    head.push_back("--");
    return head;
}

/**
 * Starts git for a loader query: "-C <repo>" before `args`, the environment
 * of loaderGitEnvironment(extraEnvironment), `standardInput` to read (nothing
 * when empty). Throws boost::system::system_error when git cannot be started,
 * and throwStopped's error while GitRunWatch stops the runs of `repo`.
 */
ChildProcess startGit(const boost::asio::any_io_executor& executor, const std::filesystem::path& git,
                      const std::filesystem::path& repo, const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnvironment = {}, std::string_view standardInput = {});

/**
 * Awaits the readings of a loader git's standard output and error output,
 * as readBothPipes does. When they end before git closed its pipes
 * (cancelled, past a cap) or a reading throws, git is ended
 * before the ends are returned or the exception is thrown on: no longer
 * noted (before git is reaped), then SIGTERM to its process group, which
 * lets git remove its lock files, and SIGKILL after a short grace
 * (ChildProcess::terminate), also when the query was cancelled.
 */
boost::asio::awaitable<PipeReadEnds> readGitPipes(ChildProcess& process, GitRunWatch::Noted& noted,
                                                  boost::asio::awaitable<boost::system::error_code> output,
                                                  boost::asio::awaitable<boost::system::error_code> errors);

/** Whether a revision git does not know fails the query, or is an answer the query reads itself. */
enum class UnknownRevision { isAnswer, isError };

/**
 * After git exited: logs its standard error when it failed, and throws
 * GitRefusalError when it refused the folder as a repository, or (with
 * UnknownRevision::isError) a revision it does not know, and GitFailureError
 * for any other failure except an unborn HEAD's empty history and a merge
 * base git does not find. `args` are
 * the arguments of the run after "-C <folder>".
 */
void finishGitRun(int exitCode, std::string_view standardError, const std::filesystem::path& repo,
                  const std::vector<std::string>& args, UnknownRevision unknownRevision = UnknownRevision::isAnswer);

/**
 * A run that GitRunWatch::stop ended, or would have: throws GitFailureError saying that git
 * (its subcommand named) was stopped while it waited, after a warning.
 */
[[noreturn]] void throwStopped(const std::filesystem::path& repo, const std::vector<std::string>& args);

/**
 * Runs git for a query and hands its standard output to `take` as it
 * arrives, until git ends or `take` returns false: then the pipe is closed,
 * which stops git at its next write. git's failure is the query's, as for
 * any run (finishGitRun), except where `differencesExit` says that exit code
 * 1 only means "the files differ" (git diff --no-index), and except after
 * the reading stopped git: then git's end says nothing. Returns whether the
 * reading stopped git. Throws as runGit does when cancelled.
 */
boost::asio::awaitable<bool> readGitOutput(std::filesystem::path git, std::filesystem::path repo,
                                           std::vector<std::string> args, std::function<bool(std::string_view)> take,
                                           bool differencesExit = false);

/** Strips one trailing line end. */
inline std::string_view withoutLineEnd(std::string_view text)
{
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    if (text.ends_with('\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace vantor::desktop::loader

namespace vantor::desktop {

template<typename Body>
std::invoke_result_t<Body&> GitRepoLoader::step(std::filesystem::path repo, std::string_view label, Body body)
{
    if (gitPath().empty())
        co_return loader::failure(GitError::gitNotFound);
    std::optional<StepTimer> timer;
    if (!label.empty())
        timer.emplace(repo, label);
    try {
        co_return co_await body();
    } catch (const std::exception& error) {
        co_return std::unexpected(errorFromException(error));
    }
}

} // namespace vantor::desktop
