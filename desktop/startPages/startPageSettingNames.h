#pragma once

#include <string>

namespace vantor::desktop {

// What the clone and new-repository pages read from the settings, as their
// "could not be read" messages name it.
inline const std::string identityName = "Your git identity";
inline const std::string settingsForGit = "The git to use and your identity";

} // namespace vantor::desktop
