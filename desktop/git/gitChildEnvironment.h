#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * The environment of every git the program starts, whichever layer starts it
 * (commands, clone and creation, the loader's queries, the probes, the
 * settings page's version check): ours without the entries that would make
 * git prompt (GIT_TERMINAL_PROMPT, GIT_ASKPASS), start an editor (GIT_EDITOR,
 * GIT_SEQUENCE_EDITOR), see credentials or a channel meant for another run
 * (VANTOR_GIT_USERNAME, VANTOR_GIT_PASSWORD, VANTOR_ASKPASS_CHANNEL),
 * translate its messages (LC_ALL) or work on another repository than the one
 * it is given (locatesAnotherRepository), nor those named in `alsoLeftOut`;
 * plus "GIT_TERMINAL_PROMPT=0", "GIT_EDITOR=true", "GIT_SEQUENCE_EDITOR=true"
 * and "LC_ALL=C" (our parsers read git's English). Each `extra` entry
 * ("NAME=value") then replaces every entry beginning with its name and "=",
 * and stands last, in the order given.
 */
std::vector<std::string> gitChildEnvironment(const std::vector<std::string>& extra = {},
                                             std::span<const std::string_view> alsoLeftOut = {});

} // namespace vantor::desktop
