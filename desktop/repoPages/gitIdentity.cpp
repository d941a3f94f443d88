#include "desktop/repoPages/gitIdentity.h"

#include "desktop/probes/probeCommandRunner.h"
#include "desktop/probes/probeTextParsers.h"

#include <vector>

namespace vantor::desktop {

boost::asio::awaitable<GitIdentity> readGlobalGitIdentity(std::filesystem::path git)
{
    // Includes are followed as git follows them for a commit; with --global alone it would not.
    std::vector<std::string> arguments { "config", "--global", "--includes", "-z", "--get-regexp", "^user\\.(name|email)$" };
    const std::string output = co_await runGitCommand(std::move(git), std::move(arguments));
    GitIdentity identity;
    for (auto& [key, value] : parseConfigListing(output)) {
        if (key == "user.name")
            identity.name = std::move(value);
        else if (key == "user.email")
            identity.email = std::move(value);
    }
    co_return identity;
}

} // namespace vantor::desktop
