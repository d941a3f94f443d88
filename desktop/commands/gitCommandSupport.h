#pragma once

#include "desktop/commands/gitCommandResult.h"
#include "desktop/git/gitProcessRunner.h"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

// Small pieces shared by the git command objects.

/**
 * Checks a name the user gave (a ref, a remote, a URL) that must reach git as a
 * name. Where git cannot be told "no options follow" (checkout of any ref, a
 * stash ref) or where an option-like value is dangerous on its own (a URL
 * such as "-oProxyCommand=…" stored in the configuration), a value beginning
 * with "-" is refused before git runs.
 *
 * Returns the failed result to report, naming `what` ("ref name", "remote
 * name", "URL") and, unless told not to, the value; or nothing when the value
 * may be passed on.
 */
enum class EchoValue { yes, no }; // no: the value may carry a secret (a URL with a password)
std::optional<GitCommandResult> refuseOptionLike(std::string_view what, std::string_view value, EchoValue echo = EchoValue::yes);

/**
 * Extra environment of the commands that take paths: every path is a file
 * name, never a pattern, so reverting a file named "*" touches that file only.
 */
std::vector<std::string> literalPathspecsEnvironment();

/**
 * The input of a run whose standard error goes to `onErrorLine`, a command's
 * error sink, apart from its standard output: what git prints as its output
 * (a status, a list of files) never becomes a failure's words. `input`
 * gives the rest.
 */
GitRunInput errorLinesApart(ErrorLineHandler onErrorLine, GitRunInput input = {});

/** A failure that never reached git: exit code 1 and `message`. */
GitCommandResult refusedResult(std::string message);

/**
 * "-C", the repository, "checkout", `ref`, "--"; a full branch name
 * "refs/heads/x" is given as "x", which checks out the branch (git prefers a
 * branch to a tag of the same name there) where the full name would detach
 * HEAD. The trailing "--" makes git
 * read `ref` as a revision and never as a path; git's checkout does not
 * accept "--end-of-options" (2.39 takes it for a path), so callers refuse a
 * ref that begins with "-" first (refuseOptionLike).
 */
std::vector<std::string> checkoutArguments(const std::filesystem::path& repository, const std::string& ref);

/**
 * Refuses a full branch name ("refs/heads/x") whose branch git does not hold
 * now: checkoutArguments gives git the short name, which git would then take
 * for a tag or a remote-tracking branch of that name. Asked when acting, so
 * a list read earlier cannot mislead it. Other names pass unchecked.
 */
boost::asio::awaitable<std::optional<GitCommandResult>> refuseMissingBranch(std::filesystem::path repository,
                                                                            GitProcessRunner runner, std::string ref);

/**
 * The full object id `name` stands for now ("git rev-parse --verify
 * --quiet"); empty when it names nothing or git fails. The caller makes sure
 * `name` cannot be read as an option.
 */
boost::asio::awaitable<std::string> objectIdNamed(std::filesystem::path repository, GitProcessRunner runner,
                                                  std::string name);

/**
 * After a rebase step that git ended with exit code 0: git also exits with 0
 * when it stops at an edit, which is no completion. Gives the stop to report
 * (exit code 1, "Stopped at <id> for editing …") while the rebase is still in
 * progress, or nothing when it is over.
 */
std::optional<GitCommandResult> rebaseStopResult(const std::filesystem::path& repository);

/**
 * After a merge or cherry-pick that git ended with a non-zero exit: when it
 * stopped with unmerged files, the stop to report in words ("stopped with
 * conflicts in 2 files"), since git prints no error line for it. Otherwise
 * `failed` unchanged. Runs `git diff --name-only --diff-filter=U` once.
 */
boost::asio::awaitable<GitCommandResult> describeConflictStop(std::filesystem::path repository,
                                                              GitProcessRunner runner, GitCommandResult failed);

/**
 * `paths` with the other name of every staged rename that has exactly one of
 * its names among them appended (in git's order), so that unstaging or
 * reverting one side of a move never leaves the file in neither place. When
 * git cannot list the staged renames, `paths` comes back unchanged.
 */
boost::asio::awaitable<std::vector<std::string>> withStagedRenamePartners(std::filesystem::path repository,
                                                                          GitProcessRunner runner,
                                                                          std::vector<std::string> paths);

/**
 * "refs/heads/" + branch: names exactly the branch, never a tag or
 * remote-tracking ref of the same name. A full name is returned as it is.
 */
std::string localBranchRef(std::string_view branch);

/**
 * The name without `prefix` ("refs/heads/", "refs/tags/"), for the git
 * commands that take only the short name of the kind they act on (branch -d,
 * branch -m, tag -d) and would read a full name as a short one.
 */
std::string withoutRefPrefix(std::string_view name, std::string_view prefix);

/**
 * Refuses names that git would resolve by guessing: a short name that names
 * more than one ref (refs/<name>, refs/tags/<name>, refs/heads/<name>,
 * refs/remotes/<name>, refs/remotes/<name>/HEAD) would be taken as the tag
 * where the user may have meant the branch. Gives the failed result to
 * report (naming the refs), or nothing when every name is unambiguous. Full
 * names ("refs/heads/…") pass unchecked; so do names no ref has (commit ids).
 */
boost::asio::awaitable<std::optional<GitCommandResult>> refuseAmbiguousNames(std::filesystem::path repository,
                                                                             GitProcessRunner runner,
                                                                             std::vector<std::string> names);

/**
 * The top folder of the working tree that `repository` lies in, as git finds
 * it (a subfolder gives its working tree's top). Nothing has to be written
 * into a repository before this: a folder that is no working tree (no
 * repository at all, a bare one, a git folder) gives the failed result to
 * report, in git's words.
 */
boost::asio::awaitable<std::expected<std::filesystem::path, GitCommandResult>> workTreeTop(std::filesystem::path repository,
                                                                                         GitProcessRunner runner);

/**
 * How many hexadecimal digits a full object id of the repository has: 40 in
 * a SHA-1 repository, 64 in a SHA-256 one, as `git rev-parse
 * --show-object-format` names its hash. A repository git cannot read, or a
 * hash it names that we do not know, gives the failed result to report.
 */
boost::asio::awaitable<std::expected<std::size_t, GitCommandResult>> objectIdDigits(std::filesystem::path repository,
                                                                                  GitProcessRunner runner);

/** Appends "-c user.name=…" and "-c user.email=…" for the values that are not empty. */
void appendIdentityConfig(std::vector<std::string>& arguments, const std::string& userName, const std::string& userEmail);

} // namespace vantor::desktop
