#pragma once

#include <string_view>

namespace vantor::desktop {

/**
 * Whether an inherited environment variable (its name, without "=value")
 * would make a git child work on another repository than the one it is given:
 * the variables git itself clears when it runs a command in another
 * repository ("git rev-parse --local-env-vars"), and GIT_NAMESPACE. The
 * program may be started from a git hook or from a shell that exported
 * GIT_DIR; no git it starts may follow those.
 *
 * GIT_CONFIG_PARAMETERS and GIT_CONFIG_COUNT are not among them: like git,
 * the program passes "git -c" settings of its caller on.
 */
bool locatesAnotherRepository(std::string_view name);

} // namespace vantor::desktop
