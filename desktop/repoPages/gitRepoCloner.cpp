#include "desktop/repoPages/gitRepoCloner.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/git/gitProcessRunner.h"
#include "desktop/repoPages/claimedEmptyFolder.h"
#include "desktop/repoPages/unfinishedFolder.h"

#include "glimra/common/logging.h"

#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>

namespace vantor::desktop {

namespace {

bool isUnreserved(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
        || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

std::string redactedCommandLine(const std::vector<std::string>& arguments)
{
    std::string line = "git";
    for (const auto& argument : arguments)
        line += ' ' + redactCredentials(argument);
    return line;
}

/**
 * The top-level entries of the checkout of the clone in `destination`: those
 * of its HEAD's tree, as `query` has git list them. None when git cannot tell
 * (no commit fetched yet, a repository git cannot read) or there is no query.
 */
boost::asio::awaitable<std::vector<std::string>> checkedOutNames(std::filesystem::path destination, GitProcessRunner query)
{
    std::vector<std::string> names;
    if (!query)
        co_return names;
    // The clone's own repository, named: one git cannot read must not send git looking in the folders above.
    std::vector<std::string> arguments{"-c", "core.quotePath=false", "--git-dir=" + (destination / ".git").string(),
                                       "ls-tree", "--name-only", "HEAD"};
    int exitCode = -1;
    try {
        exitCode = co_await query(std::move(arguments), [&names](std::string line) {
            // A quoted name (control characters in it) is left out: its entry stays. So is any message of git's.
            if (!line.starts_with('"') && !isGitErrorLine(line) && !line.starts_with("warning: ") && !line.starts_with("hint: "))
                names.push_back(std::move(line));
        }, {});
    } catch (const std::exception& error) {
        // The clean-up goes on without the names; the clone's own failure is the one reported.
        glimra::logWarning() << "GitRepoCloner: cannot list what the checkout wrote: " << error.what();
    }
    if (exitCode != 0)
        names.clear();
    co_return names;
}

/**
 * Takes out of the empty folder the user gave the clone what the failed
 * clone wrote there: the repository (".git") and the entries of its
 * checkout. What the user put there meanwhile stays; and when the path no
 * longer names that very folder (it was moved away, or another folder or a
 * link stands in its place), nothing at all is touched.
 */
boost::asio::awaitable<void> takeBackClone(const ClaimedEmptyFolder& folder, std::filesystem::path destination,
                                           GitProcessRunner query)
{
    if (!folder.isAt(destination)) {
        glimra::logWarning() << "GitRepoCloner: " << destination << " is no longer the folder the clone began in; left as it is";
        co_return;
    }
    const std::vector<std::string> entries = folder.entries();
    if (!folder.holdsFolder(".git")) {
        if (!entries.empty())
            glimra::logWarning() << "GitRepoCloner: no repository of the clone in " << destination << "; left as it is";
        co_return;
    }
    std::vector<std::string> taken;
    if (entries.size() > 1) { // more than the repository: only what its checkout wrote goes
        std::vector<std::string> checkedOut = co_await checkedOutNames(destination, query);
        for (std::string& name : checkedOut) {
            if (name != ".git" && std::ranges::find(entries, name) != entries.end())
                taken.push_back(std::move(name));
        }
    }
    taken.push_back(".git"); // last: the checkout's names were read from it
    for (const std::string& name : taken) {
        if (auto failed = folder.remove(name))
            glimra::logWarning() << "GitRepoCloner: cannot remove all of " << destination << ": " << *failed;
    }
    glimra::logInfo() << "GitRepoCloner: took what the clone wrote out of " << destination << " (" << taken.size() << " of "
                      << entries.size() << " entries)";
}

/**
 * Takes back what a failed clone left in the folder it made: the repository
 * (".git") and the entries of its checkout, then the folder, and the folders
 * above it that the clone made, unless another program put something there
 * meanwhile: that stays, and the folders holding it with it.
 */
boost::asio::awaitable<void> takeBackMadeFolder(UnfinishedFolder made, GitProcessRunner query)
{
    std::error_code error;
    if (std::filesystem::symlink_status(made.path() / ".git", error).type() == std::filesystem::file_type::directory) {
        std::vector<std::string> checkedOut = co_await checkedOutNames(made.path(), std::move(query));
        for (std::string& name : checkedOut) {
            if (name != ".git")
                made.noteMade(std::move(name));
        }
        made.noteMade(".git"); // last: the checkout's names were read from it
    }
    made.takeBack("GitRepoCloner");
}

/**
 * Takes back what a failed clone left: what it wrote into the folder it made,
 * and the folder when nothing else is left there; what it wrote into the
 * empty folder the user gave it.
 */
boost::asio::awaitable<void> clearDestination(const UnfinishedFolder& made, const std::optional<ClaimedEmptyFolder>& claimed,
                                              GitProcessRunner query)
{
    if (made.isNew())
        co_await takeBackMadeFolder(made, std::move(query));
    else if (claimed)
        co_await takeBackClone(*claimed, made.path(), std::move(query));
}

} // namespace

std::string percentEncode(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string withCredentials(const std::string& url, const std::string& username, const std::string& password)
{
    if (username.empty() && password.empty())
        return url;
    const auto scheme = url.find("://");
    if (url.size() < 3 || scheme == std::string::npos)
        return url; // scp-like addresses and local paths carry no user information this way
    const auto start = scheme + 3;
    if (url.find('@', start) < url.find('/', start))
        return url; // credentials written into the URL win
    return url.substr(0, start) + percentEncode(username) + ":" + percentEncode(password) + "@" + url.substr(start);
}

std::string redactCredentials(std::string_view text)
{
    // The same masking as every logged git command line: a raw '@' inside the
    // password must not leave its tail readable.
    return maskUrlCredentials(text);
}

std::vector<std::string> GitRepoCloner::cloneArguments(const CloneArgs& args)
{
    std::vector<std::string> arguments { "clone" };
    appendIdentityConfig(arguments, args.userName, args.userEmail);
    if (args.recurseSubmodules)
        arguments.emplace_back("--recurse-submodules");
    if (args.shallow)
        arguments.emplace_back("--depth=1");
    if (!args.branch.empty()) {
        arguments.emplace_back("--branch");
        arguments.push_back(args.branch);
    }
    arguments.emplace_back("--progress");
    // A URL or folder that begins with "-" must never be read as an option.
    arguments.emplace_back("--");
    arguments.push_back(args.url);
    arguments.push_back(args.destination.string());
    return arguments;
}

boost::asio::awaitable<int> GitRepoCloner::run(CloneArgs args, CloneCommandRunner runner, CloneKeptAfterFailure keptAfterFailure,
                                               GitProcessRunner query)
{
    glimra::logInfo() << "GitRepoCloner: git clone → " << args.destination;
    auto arguments = cloneArguments(args);
    glimra::logInfo() << "GitRepoCloner: running: " << redactedCommandLine(arguments);

    const UnfinishedFolder made(args.destination);
    // git clones into an empty folder the user made and empties it again when it fails, from
    // its own signal handler when cancelled: a git that is killed, or a child of it that writes
    // on while that handler runs, leaves its junk behind, so what git leaves is removed here too.
    // The folder is held from now on: the path may name another one by the time the clone ends.
    const std::optional<ClaimedEmptyFolder> claimed =
        made.isNew() ? std::nullopt : ClaimedEmptyFolder::claim(args.destination);
    // Named, not a braced temporary inside co_await: g++ 12 destroys such a temporary twice.
    GitCredentials credentials { args.url, args.username, args.password };
    int code = 0;
    std::exception_ptr failure;
    try {
        code = co_await runner(std::move(arguments), std::move(credentials));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Cancelled, or git did not start: what the clone wrote goes all the same, and finding it
        // may ask git once more, which the cancellation already delivered must not stop.
        co_await boost::asio::this_coro::reset_cancellation_state();
        co_await clearDestination(made, claimed, query);
        std::rethrow_exception(failure);
    }

    if (code != 0) {
        glimra::logWarning() << "GitRepoCloner: git clone failed (exit " << code << ")";
        if (keptAfterFailure && keptAfterFailure())
            glimra::logInfo() << "GitRepoCloner: the main repository is complete; kept at " << args.destination;
        else
            co_await clearDestination(made, claimed, query);
    } else {
        glimra::logInfo() << "GitRepoCloner: repository cloned to " << args.destination;
    }
    co_return code;
}

} // namespace vantor::desktop
