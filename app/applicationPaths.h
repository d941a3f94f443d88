#pragma once

#include <filesystem>

// Where things are. These read only /proc and the environment, create nothing,
// keep no state and may be called from any thread.

namespace vantor {

/** Full path of the running executable; empty when it cannot be read. */
std::filesystem::path executablePath();

/**
 * The application's data folder (settings database, log, crash reports):
 * $XDG_DATA_HOME/vantor when that is set to an absolute path, else
 * <home>/.local/share/vantor, else <temp folder>/vantor. Throws
 * std::filesystem::filesystem_error when none of these can be determined.
 */
std::filesystem::path applicationDataDirectory();

/** The user's home folder: $HOME when not empty, else the password database's; empty when neither. */
std::filesystem::path homeDirectory();

} // namespace vantor
