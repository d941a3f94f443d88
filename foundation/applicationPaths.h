#pragma once

#include <filesystem>

// Where things are. These read only /proc, the environment and (isReadOnly) a
// file's mode, create nothing (makeDataDirectoryPrivate changes a mode), keep
// no state and may be called from any thread.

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

/**
 * Throws std::filesystem::filesystem_error when the data folder `folder`
 * exists but cannot be used: it is no folder, or the user made it read-only
 * (isReadOnly). Changes nothing; a missing folder is no error.
 */
void requireUsableDataDirectory(const std::filesystem::path& folder);

/**
 * Lets only the user enter the data folder (the settings database may hold
 * account tokens): its group's and others' rights are taken away, none are
 * added. For a start that goes on: a refused one leaves the folder's mode
 * as it was. Failures are ignored.
 */
void makeDataDirectoryPrivate(const std::filesystem::path& folder);

/**
 * A file or folder this process may not write, or whose owner may not by its
 * mode: the user's way of keeping it as it is, which counts even where the
 * system would let this process write (run as root). False when missing.
 */
bool isReadOnly(const std::filesystem::path& path);

/** The user's home folder: $HOME when not empty, else the password database's; empty when neither. */
std::filesystem::path homeDirectory();

} // namespace vantor
