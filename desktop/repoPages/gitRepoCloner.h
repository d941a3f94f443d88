#pragma once

#include "desktop/git/gitCredentials.h"
#include "desktop/git/gitProcessRunner.h"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/** One clone request of the clone page. The coroutine owns its copy. */
struct CloneArgs {
    std::filesystem::path gitExecutable; // the runner carries its own copy; not read by run
    std::string url;                     // as the user typed it
    std::string branch;                  // empty: the remote's HEAD
    std::filesystem::path destination;   // the folder git creates
    std::string userName;                // written into the new repository's configuration
    std::string userEmail;
    std::string username;                // credentials for the remote; may be empty
    std::string password;
    bool recurseSubmodules = false;
    bool shallow = false;
};

/**
 * Starts git with `arguments` (without the program name) and yields its exit
 * code. The credentials (for the clone URL's server) are handed to git only
 * when it asks for them for that server (the askpass helper of the git
 * process layer), so they appear neither on a command line nor in the new
 * repository's configuration, and a redirect or a submodule elsewhere never
 * receives them.
 */
using CloneCommandRunner =
    std::function<boost::asio::awaitable<int>(std::vector<std::string> arguments, GitCredentials credentials)>;

/**
 * Asked after git has exited non-zero: true when git finished the main
 * repository and only something after it failed (a submodule, or the
 * checkout of its files), so the folder is kept, as git keeps it.
 */
using CloneKeptAfterFailure = std::function<bool()>;

/**
 * Turns a clone request into "git clone" and runs it through a runner.
 *
 * When the clone fails or is cancelled, what it wrote goes again and nothing
 * else (CheckoutTakeBack): its repository, and the files of its checkout that
 * are still as it wrote them; what another program wrote into the folders
 * meanwhile, or put in place of one of the checkout's files, stays, and so do
 * the folders holding it. A destination folder the clone made goes when
 * nothing else is left in it; a finished main repository whose submodule or
 * checkout failed is kept (`keptAfterFailure`). A folder that held anything
 * is never touched. A folder that was there empty is the user's and stays; it
 * is held from the start (ClaimedEmptyFolder), and nothing at all is taken
 * out once the path names another folder or a link.
 */
class GitRepoCloner {
public:
    /**
     * Yields git's exit code unchanged (logged when not 0). An exception of the
     * runner's task (git could not start, cancellation) passes through.
     * `keptAfterFailure` may be empty: nothing is kept then. `query` runs the
     * local git commands (their output lines to the handler given) that read
     * what a failed clone's checkout wrote; without one, only the clone's
     * repository is taken out.
     */
    static boost::asio::awaitable<int> run(CloneArgs args, CloneCommandRunner runner,
                                           CloneKeptAfterFailure keptAfterFailure = {}, GitProcessRunner query = {});

    /** The argument list of "git clone" for `args`, without the program name. */
    static std::vector<std::string> cloneArguments(const CloneArgs& args);
};

/**
 * The URL with percent-encoded "user:password@" inserted after "://". A URL
 * without "://", or one that already carries user information before its
 * first slash, is returned unchanged; so is any URL when both are empty.
 * The clone itself never does this: a URL with a password would end up in
 * the new repository's configuration and in the process list.
 */
std::string withCredentials(const std::string& url, const std::string& username, const std::string& password);

/** Letters, digits and "-._~" stay; every other byte becomes "%XX" (upper-case hex). */
std::string percentEncode(std::string_view text);

/** The text with a URL's user information masked as "***"; for log lines. */
std::string redactCredentials(std::string_view text);

} // namespace vantor::desktop
