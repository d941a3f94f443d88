#pragma once

#include "desktop/git/gitError.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vantor::desktop {

class GitExecutableInUse;

/**
 * How the repository loader runs git: the repository folder and the arguments
 * that follow "-C <folder>" in; git's standard output, byte for byte, out.
 *
 * The error is a GitError code: GitError::cancelled when the awaiting
 * coroutine was cancelled, GitError::commandFailed when git could not be
 * started, its output passed gitOutputCap or the wait for it failed, and the
 * code of gitRefusal when git refused the folder. A git that exits non-zero
 * otherwise fails the run too, with an error in git's words
 * (failureErrorCode): a query whose git failed never reads what it printed
 * as a complete answer. However much git writes on its error output, the run
 * ends as git does; of that output only its ends are kept (ErrorOutput).
 * Four failures are answers instead, read from the empty output: a
 * revision git does not know, the empty history of an unborn HEAD
 * (namesUnbornHead), git merge-base finding no common ancestor, and git
 * show-ref finding no ref. Where another failure means
 * "no" (a key not set), the query reads the error as that answer.
 *
 * The output is not re-encoded: it carries paths and ref names that must reach
 * git again exactly as they are. Display text is made valid UTF-8 where it is
 * parsed.
 */
using GitCommandRunner = std::function<boost::asio::awaitable<std::expected<std::string, std::error_code>>(
    std::filesystem::path repo, std::vector<std::string> args)>;

/** Bytes kept of the standard output of a loader query before the run is abandoned. */
inline constexpr std::size_t gitOutputCap = 268435456;

/** The runner that starts `git` (a full path, not searched) for every call. */
GitCommandRunner makeSubprocessRunner(std::filesystem::path git);
/** The runner that starts the git in use at each call. */
GitCommandRunner makeSubprocessRunner(std::shared_ptr<GitExecutableInUse> git);

/**
 * Runs git once in `repo` and returns its standard output. Logs the command
 * line at info level, and git's standard error (its ends, ErrorOutput) at
 * warning level after a non-zero exit. Throws boost::system::system_error:
 * operation_aborted when cancelled, message_size as soon as the standard
 * output passed `outputCap`, the other stream still open or not, or the
 * error of starting or waiting for git; GitRefusalError when git refused the
 * folder (gitRefusal); GitFailureError when git exited non-zero otherwise,
 * unless the failure is an answer (see GitCommandRunner). A run that ends
 * before git does (cancelled, past the cap) ends git first (loader::readGitPipes).
 * git reads `standardInput` as its standard input (/dev/null when empty),
 * and its environment is loaderGitEnvironment(extraEnvironment).
 * Both paths must outlive the task.
 */
boost::asio::awaitable<std::string> runGit(const std::filesystem::path& git, const std::filesystem::path& repo,
                                           std::vector<std::string> args, std::size_t outputCap = gitOutputCap,
                                           std::string standardInput = {},
                                           std::vector<std::string> extraEnvironment = {});

/**
 * Maps an exception caught in a loader query to a GitError code, after the
 * warning "gitRepoLoader: <what>": cancelled for the operation_aborted error
 * that a cancelled await throws, the error's own code for GitRefusalError and
 * GitFailureError, commandFailed for anything else.
 */
std::error_code errorFromException(const std::exception& error);

/**
 * True when git refused to run at all because the folder is not a usable
 * repository: a missing folder, a file, a folder outside any repository, or a
 * work-tree command in a bare repository. Such a run is a failure, not an
 * empty answer, so queries on a wrong folder fail clearly.
 */
bool isUnusableRepository(int exitCode, std::string_view standardError);

/**
 * What git refused, read from its standard error after a failed run: the
 * folder (not a repository, a bare one where a working tree is needed, a
 * missing folder or a file, a ".git" file that names nothing usable), a
 * configuration it cannot read (a broken ~/.gitconfig stops every command),
 * or a revision it does not know. Nothing for every other run: then git's
 * exit status stays information for the query. An unborn HEAD is no unknown
 * revision (its history is empty).
 */
std::optional<GitError> gitRefusal(int exitCode, std::string_view standardError);

/**
 * The error a query reports for a refusal: the refusal's code, or for a
 * configuration git cannot read, an error that reads as git's own words
 * (makeGitWordsErrorCode), since only they say which file and line.
 */
std::error_code refusalErrorCode(GitError refusal, std::string_view standardError);

/**
 * The error of a git run that exited non-zero without refusing the folder:
 * "git <command> failed: " and git's words (its last fatal message, else its
 * last error message, else the exit code: what git wrote last says why it
 * failed), in the category of makeGitWordsErrorCode; `args` are the loader's
 * arguments after "-C <folder>".
 */
std::error_code failureErrorCode(const std::vector<std::string>& args, int exitCode, std::string_view standardError);

/** git's standard error says HEAD names no commit yet: a branch without commits, whose history is empty. */
bool namesUnbornHead(std::string_view standardError);

/** A git run that did not give its answer, and the error the query reports for it. */
class GitRunError : public std::runtime_error {
public:
    GitRunError(std::error_code code, const std::string& what)
        : std::runtime_error(what)
        , m_code(code)
    {
    }
    std::error_code code() const { return m_code; }

private:
    std::error_code m_code;
};

/** Thrown by runGit when git refused the folder or a revision (gitRefusal); the code is refusalErrorCode's. */
class GitRefusalError : public GitRunError {
public:
    using GitRunError::GitRunError;
};

/** Thrown by runGit when git exited non-zero otherwise; the code is failureErrorCode's. */
class GitFailureError : public GitRunError {
public:
    using GitRunError::GitRunError;
};

/** True for the boost::system::system_error with the operation_aborted code. */
bool isCancellation(const std::exception& error);

} // namespace vantor::desktop
