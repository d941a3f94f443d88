#pragma once

#include <string>
#include <vector>

namespace vantor::desktop {

/**
 * The environment of the loader's git children: that of every git child
 * (gitChildEnvironment), minus the variables that would change how git reads
 * paths or writes patches, plus GIT_OPTIONAL_LOCKS=0 (a background query must
 * never take the index lock from the user's own commands) and
 * GIT_LITERAL_PATHSPECS=1 (a file named "*.c" or ":x" means only itself).
 * `extra` entries ("NAME=value") replace entries of the same name.
 */
std::vector<std::string> loaderGitEnvironment(const std::vector<std::string>& extra = {});

/**
 * The "-c name=value" pairs that go before every loader command: the loader
 * parses what git prints, so the user's configuration must not change its
 * shape (colour, "a/" and "b/" prefixes, external diff and text conversion,
 * signatures, rename detection, untracked files, the output encoding), and
 * a repository's configuration must not start a program of its choosing
 * (its fsmonitor, its hooks). A clean filter still runs when git re-hashes a
 * changed file: git has no switch for that.
 */
const std::vector<std::string>& loaderConfigOverrides();

} // namespace vantor::desktop
