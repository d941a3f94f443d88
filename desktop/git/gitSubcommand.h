#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * The git command that `args` (the arguments after the executable) run:
 * "diff" of {"-C", "/repo", "-c", "x=y", "diff", …}, skipping the values of
 * -C and -c; empty when there is none. The view points into `args`.
 */
std::string_view gitSubcommand(const std::vector<std::string>& args);

/** How messages name the run of `args`: "git diff", or "git" when no command is named. */
std::string gitCommandName(const std::vector<std::string>& args);

} // namespace vantor::desktop
