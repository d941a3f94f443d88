#pragma once

// The author identity git writes into the commits of a repository that has no
// identity of its own: user.name and user.email of the user's global
// configuration (~/.gitconfig and git's other user-level file, with the files
// they include), as git answers for them at the moment asked.

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <string>

namespace vantor::desktop {

struct GitIdentity {
    std::string name;  // empty when not set
    std::string email; // empty when not set
    bool operator==(const GitIdentity&) const = default;
};

/**
 * Asks `git` for the global identity; empty values when it is not set or git
 * cannot tell (not started, too slow: the probes' runner logs why). Runs on
 * the awaiting coroutine's executor, a worker.
 */
boost::asio::awaitable<GitIdentity> readGlobalGitIdentity(std::filesystem::path git);

} // namespace vantor::desktop
