#pragma once

#include <string>

namespace vantor::desktop {

/** How one git command ended. git's own failures are values here, never exceptions. */
struct GitCommandResult {
    int exitCode = -1;         // of the git run that decides the outcome; 0 is success
    std::string errorMessage;  // git's error text as the command collected it, prefixes removed; may be empty
    bool authenticationFailed = false; // git could not authenticate; the runner may retry with credentials
};

} // namespace vantor::desktop
