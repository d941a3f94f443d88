#include "desktop/repoPages/gitRepoCloner.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitProcessRunner.h"
#include "desktop/repoPages/unfinishedFolder.h"

#include "glimra/common/logging.h"

#include <exception>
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

/** Takes back what a failed clone left: the whole folder when the clone made it, its content when it was empty. */
void clearDestination(const std::filesystem::path& destination, bool destinationIsNew, bool destinationWasEmpty)
{
    if (destinationIsNew)
        removeUnfinishedFolder(destination, "GitRepoCloner");
    else if (destinationWasEmpty)
        emptyUnfinishedFolder(destination, "GitRepoCloner");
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

boost::asio::awaitable<int> GitRepoCloner::run(CloneArgs args, CloneCommandRunner runner, CloneKeptAfterFailure keptAfterFailure)
{
    glimra::logInfo() << "GitRepoCloner: git clone → " << args.destination;
    auto arguments = cloneArguments(args);
    glimra::logInfo() << "GitRepoCloner: running: " << redactedCommandLine(arguments);

    const bool destinationIsNew = isAbsent(args.destination);
    // git clones into an empty folder the user made and empties it again when it fails, from
    // its own signal handler when cancelled: a git that is killed, or a child of it that writes
    // on while that handler runs, leaves its junk behind, so what git leaves is removed here too.
    const bool destinationWasEmpty = !destinationIsNew && isEmptyFolder(args.destination);
    // Named, not a braced temporary inside co_await: g++ 12 destroys such a temporary twice.
    GitCredentials credentials { args.url, args.username, args.password };
    int code = 0;
    try {
        code = co_await runner(std::move(arguments), std::move(credentials));
    } catch (...) {
        clearDestination(args.destination, destinationIsNew, destinationWasEmpty);
        throw;
    }

    if (code != 0) {
        glimra::logWarning() << "GitRepoCloner: git clone failed (exit " << code << ")";
        if (keptAfterFailure && keptAfterFailure())
            glimra::logInfo() << "GitRepoCloner: the main repository is complete; kept at " << args.destination;
        else
            clearDestination(args.destination, destinationIsNew, destinationWasEmpty);
    } else {
        glimra::logInfo() << "GitRepoCloner: repository cloned to " << args.destination;
    }
    co_return code;
}

} // namespace vantor::desktop
