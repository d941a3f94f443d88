#pragma once

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// How the environment probes start git, ssh-add and gpg. Unlike the git
// runner of the repository commands, a probe's program gets the application's
// own environment unchanged; like every child of ours it runs in a new
// session with stdin from /dev/null, so ssh-add or gpg's pinentry can never
// wait on a terminal.

namespace vantor::desktop {

/** Bytes kept per output stream; a program that prints more is stopped. */
inline constexpr std::size_t probeOutputCap = 16777216;

/**
 * Runs `exe` with `args` and yields everything it printed on standard output,
 * whatever its exit code (a non-zero code and the trimmed standard error are
 * logged). Yields the empty text, after logging why, when the program cannot
 * be started or prints more than probeOutputCap bytes on either stream.
 *
 * Throws only when the awaiting coroutine is cancelled (the child is then
 * stopped) or the wait for the child fails. Runs on the awaiting coroutine's
 * executor.
 */
boost::asio::awaitable<std::string> runCommand(std::filesystem::path exe, std::vector<std::string> args);

/** The first executable regular file named `name` in a folder of PATH; empty when none. */
std::filesystem::path findExecutableOnPath(std::string_view name);

} // namespace vantor::desktop
