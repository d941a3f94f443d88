#pragma once

namespace vantor::desktop {

/**
 * What a git command touches, which decides what may run beside it on one
 * repository (see TaskRegistry::canStart). Commands report it as an int.
 */
enum class CommandConcurrency : int {
    readOnly = 0,   // always starts and never holds anything back
    remoteOnly = 1, // fetch, push: beside each other, not beside ref or work-tree changes
    refsOnly = 2,   // branches, tags, configuration: alone
    workTree = 3,   // everything else: alone
};

} // namespace vantor::desktop
