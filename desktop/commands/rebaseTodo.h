#pragma once

#include "desktop/commands/rebasePlan.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * The todo script of a plan and the reworded messages it refers to.
 *
 * Each edited reword is a "pick" line followed, after any squash and fixup
 * lines that fold into it, by
 *     exec git commit --amend -F @@VANTOR_MSGFILE_<n>@@
 * where the marker stands for the file that holds messages[n]. Git never sees
 * a marker: the rebase command writes the files and replaces the markers.
 * Every line ends in a single LF; there are no comments or blank lines.
 */
struct RebaseTodoScript {
    std::string todo;
    std::vector<std::string> messages; // entry n belongs to marker n
};

/** "@@VANTOR_MSGFILE_<n>@@". */
std::string rebaseMessageMarker(std::size_t n);

/** The exec line's text without its marker: what the command looks for. */
inline constexpr std::string_view rebaseRewordExecPrefix = "exec git commit --amend -F ";

/** Hexadecimal digits of a full object id: SHA-1 and SHA-256 repositories. */
inline constexpr std::size_t sha1IdDigits = 40;
inline constexpr std::size_t sha256IdDigits = 64;

/** `id` is exactly `digits` hexadecimal digits, nothing before, between or after them. */
bool isFullObjectId(std::string_view id, std::size_t digits);

/**
 * Translates a plan into its todo script; `onto` is not used. Every step's id
 * must be a full object id of `idDigits` digits, written as given: anything
 * else (an abbreviation, a ref name, a line break followed by an exec line)
 * could make git run what was never planned. Such a plan has no script: the
 * error names the first step that has no such id, counted from 1.
 */
std::expected<RebaseTodoScript, std::string> buildRebaseTodo(const RebasePlan& plan, std::size_t idDigits);

/** Writes the exec line of the pending reword, if there is one, and clears it. */
void appendRewordExec(RebaseTodoScript& script, std::optional<std::size_t>& pending);

} // namespace vantor::desktop
