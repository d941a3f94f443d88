#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How the environment probes read what git, ssh-add and gpg print. Pure
// functions over the program's standard output.

namespace vantor::desktop {

/** The text without its trailing run of LF, CR and space; a tab ends the run. */
std::string_view trimTrailingWhitespace(std::string_view text);

/** Line feeds, plus one when the last byte is not one; 0 for the empty text. */
std::size_t countLines(std::string_view text);

/**
 * The version in what `git --version` printed: "2.45.1" out of
 * "git version 2.45.1 (Apple Git-1)\n". It follows the first "git version "
 * (case-sensitive, wherever it stands) up to a space, CR, LF or the end;
 * empty without the marker. The one reading of that output, for the first-run
 * probes and the settings page's check of a picked git alike.
 */
std::string stripGitVersionPrefix(std::string_view output);

/**
 * The entries of `git config --list -z` (or `--get-regexp -z`): records
 * "key\nvalue\0", or "key\0" for a key written without a value, which gets
 * the empty value. One entry per key, where the key first stands, holding the
 * value of its last record: git reads a key set more than once by its last
 * value. A value may hold line feeds of its own.
 */
std::vector<std::pair<std::string, std::string>> parseConfigListing(std::string_view output);

/** "Name <email>", "Name", "<email>" or "none", after trimming both. */
std::string formatIdentity(std::string_view name, std::string_view email);

/** Keys listed by "ssh-add -l": one per line, 0 when the agent says it has none. */
std::size_t countAgentKeys(std::string_view output);

/**
 * Primary secret keys listed by "gpg --list-secret-keys": lines that are
 * "sec" alone or "sec" followed by a space, '#' (secret part missing), '-'
 * or '>' (key on a smartcard).
 */
std::size_t countSecretKeys(std::string_view output);

/** Whether gpg-connect-agent's output holds an "OK" line: an agent answered. */
bool agentAnswered(std::string_view output);

/** The trimmed helper, or "none". */
std::string credentialHelperSummary(std::string_view output);

/** The trimmed format, else "key configured" when a signing key is set, else "none". */
std::string commitSigningSummary(std::string_view formatOutput, std::string_view signingKeyOutput);

/** "1 path", "2 paths", "0 paths" and the like: `count`, a space, `noun`, "s" unless `count` is 1. */
std::string countWithNoun(std::size_t count, std::string_view noun);

} // namespace vantor::desktop
