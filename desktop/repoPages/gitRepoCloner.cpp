#include "desktop/repoPages/gitRepoCloner.h"

#include "common/uniqueFd.h"
#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitProcessRunner.h"
#include "desktop/repoPages/checkoutTakeBack.h"
#include "desktop/repoPages/claimedEmptyFolder.h"
#include "desktop/repoPages/linkSafeFolders.h"
#include "desktop/repoPages/unfinishedFolder.h"

#include "glimra/common/logging.h"

#include <boost/asio/this_coro.hpp>

#include <exception>
#include <optional>
#include <system_error>
#include <vector>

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
 * Takes back what a failed clone wrote into the folder open as `folder` (at
 * `destination`): the files of its checkout that are still as it wrote them,
 * the folders they leave empty, and its repository (".git", which the clone
 * made: the folder held none). What another program wrote there meanwhile,
 * or put in place of the checkout's files, stays, and the folders holding it.
 */
boost::asio::awaitable<void> takeBackClone(int folder, std::filesystem::path destination, GitProcessRunner query)
{
    if (!holdsFolderNamed(folder, ".git")) {
        if (!namesInFolder(folder).value_or(std::vector<std::string>()).empty())
            glimra::logWarning() << "GitRepoCloner: no repository of the clone in " << destination << "; left as it is";
        co_return;
    }
    // Named, not a temporary inside co_await: g++ 12 destroys such a temporary twice.
    CheckoutTakeBack checkout(folder, destination, destination / ".git", std::move(query));
    co_await checkout.run(); // first: the checkout is read from the repository
    if (auto failed = removeEntryAt(folder, ".git"))
        glimra::logWarning() << "GitRepoCloner: cannot remove all of the repository in " << destination << ": " << *failed;
    glimra::logInfo() << "GitRepoCloner: took what the clone wrote out of " << destination << ": its repository and "
                      << checkout.filesRemoved() << " files of its checkout";
    if (checkout.filesKept() > 0)
        glimra::logInfo() << "GitRepoCloner: " << checkout.filesKept()
                          << " files at the checkout's paths are another program's and stay, with the folders holding them";
}

/**
 * Takes back what a failed clone left: what it wrote into the folder it made,
 * then that folder and those above it that it made, each when nothing else is
 * left there; what it wrote into the empty folder the user gave it, while the
 * path still names that very folder.
 */
boost::asio::awaitable<void> clearDestination(const UnfinishedFolder& made, const std::optional<ClaimedEmptyFolder>& claimed,
                                              GitProcessRunner query)
{
    if (made.isNew()) {
        // Not through a link another program put in its place.
        const UniqueFd folder(openFolderItself(made.path()));
        if (folder.get() >= 0)
            co_await takeBackClone(folder.get(), made.path(), std::move(query));
        made.takeBack("GitRepoCloner");
    } else if (claimed) {
        if (claimed->isAt(made.path()))
            co_await takeBackClone(claimed->descriptor(), made.path(), std::move(query));
        else
            glimra::logWarning() << "GitRepoCloner: " << made.path() << " is no longer the folder the clone began in; left as it is";
    }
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
