#pragma once

// The work the git environment section does on a worker: the version check
// of a picked git, the global configuration write, the passphrase check of an
// SSH key and its load into ssh-agent, and the file system questions a hung
// mount could stall (does a file exist, a public key's text). Each program's
// task yields how it ended with the line a user should read when it failed;
// none can wait on a terminal, and the SSH ones end under a time limit.

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::desktop {

/** How a program the section ran ended. */
struct ProgramOutcome {
    int exitCode = -1;  // 0 is success; -1 when the program could not be run to its end
    std::string message; // on failure: the program's last error line (prefix "error: "/"fatal: " removed), or why it did not run
    bool succeeded() const { return exitCode == 0; }
};

/**
 * The version `git --version` prints (stripGitVersionPrefix), empty when
 * `executable` is not an executable regular file (links followed; nothing is
 * started then), cannot be started, does not end within five seconds, or
 * prints no version. git runs in the environment of every git child.
 */
boost::asio::awaitable<std::string> probeGitVersion(std::filesystem::path executable);

/**
 * Whether git would accept `key` as a configuration key: "section.name" or
 * "section.subsection.name"; the section of letters, digits, '-' and '.', the
 * name beginning with a letter, then letters, digits and '-'; the subsection
 * anything but a line break or NUL. A key beginning with '-' is never one.
 */
bool isValidGitConfigKey(std::string_view key);

/**
 * A valid key as git writes and lists it: the section and the name
 * lower-cased, the subsection kept as typed ("Branch.Main.Remote" is
 * "branch.Main.remote"), so one entry has one spelling.
 */
std::string canonicalGitConfigKey(std::string_view key);

/**
 * Runs `git config --global key value` (the value one argument, as typed).
 * Cancelling the await ends git and throws the operation-aborted error. A
 * git that cannot start fails with exit code -1 and a message saying so; a
 * git that fails, in its last line (lastErrorLine), however much it wrote.
 */
boost::asio::awaitable<ProgramOutcome> gitConfigSet(std::filesystem::path git, std::string key, std::string value);

/** `path` without a final ".pub" (exact case): the private key next to a public one. */
std::filesystem::path privateKeyPath(const std::filesystem::path& path);

/** The largest public key file "Copy public" reads; a public key is a line of a few kilobytes at most. */
inline constexpr std::size_t publicKeyFileCap = 65536;

/**
 * The text of a public key file, whole; or why it cannot be copied. Only a
 * regular file (links followed) of at most publicKeyFileCap bytes is read:
 * opening never waits for a FIFO's writer or a device. Blocks on a slow
 * file system, so it runs on a worker.
 */
std::expected<std::string, std::string> readPublicKeyFile(const std::filesystem::path& path);

/** readPublicKeyFile as a task for the worker executor. */
boost::asio::awaitable<std::expected<std::string, std::string>> readPublicKey(std::filesystem::path path);

/**
 * Whether `path` names an existing file system object (links followed); a
 * query that fails counts as missing. Blocks on a hung mount, so it runs on a
 * worker.
 */
boost::asio::awaitable<bool> pathExists(std::filesystem::path path);

enum class KeyProtection { none, passphrase };

/** Asks ssh-keygen whether the private key opens with an empty passphrase; a key it cannot read counts as none. */
boost::asio::awaitable<KeyProtection> sshKeyProtection(std::filesystem::path privateKey);

/** How long ssh-add may run before it is ended and the load counts as failed. */
inline constexpr std::chrono::milliseconds sshAddTimeLimit { 30000 };

/**
 * Runs `ssh-add KEY`. ssh-add never sees a terminal: every question it asks
 * goes to our askpass helper (SSH_ASKPASS with SSH_ASKPASS_REQUIRE=force),
 * which answers the passphrase prompt for this key with `passphrase` (once;
 * a wrong passphrase fails) and refuses everything else, also every prompt
 * when no passphrase is given.
 */
boost::asio::awaitable<ProgramOutcome> sshAddKey(std::filesystem::path privateKey,
    std::optional<std::string> passphrase);

/**
 * The last non-blank line of `text`, without git's "error: "/"fatal: " prefix
 * and trailing blanks, made fit to show (readableWords).
 */
std::string lastErrorLine(std::string_view text);

} // namespace vantor::desktop
