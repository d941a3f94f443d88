#pragma once

#include "desktop/commands/rebasePlan.h"

#include <cstddef>
#include <optional>
#include <string>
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

/** Translates a plan into its todo script; `onto` is not used. Never fails. */
RebaseTodoScript buildRebaseTodo(const RebasePlan& plan);

/** Writes the exec line of the pending reword, if there is one, and clears it. */
void appendRewordExec(RebaseTodoScript& script, std::optional<std::size_t>& pending);

} // namespace vantor::desktop
