#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Handing paths and addresses to the desktop: the file manager, the default
// opener, a terminal, the web browser. Each helper logs what it does, starts
// the helper program detached and returns at once; it never waits for the
// program. The result says whether the request was handed over; a helper
// program that is missing gives false with the reason in the log, and a
// helper that fails later is logged when it ends.

namespace vantor {

/** "File Manager": the name shown in command titles such as "Reveal in File Manager". */
std::string_view fileManagerName();

/** Shows the item selected in its folder (FileManager1 over D-Bus), else opens the folder. */
bool revealInFileManager(const std::filesystem::path& path);

/** Opens the path with its default program (xdg-open). */
bool openPath(const std::filesystem::path& path);

/**
 * Opens a terminal in `folder`: $TERMINAL, else x-terminal-emulator, else the
 * first known emulator on PATH. The terminal gets the user's environment, not
 * the variables this program sets for its own git runs (GIT_TERMINAL_PROMPT).
 * Nothing waits on the folder: a shell started first changes into it, so a
 * folder on a share that stopped answering holds that shell, not the caller.
 */
bool openTerminalIn(const std::filesystem::path& folder);

/** Opens an http, https or mailto address; any other address is refused (false). */
bool openUrl(const std::string& address);

/** "file:///a%20b/c": an absolute path as a file URI, reserved bytes percent-encoded. */
std::string fileUri(const std::filesystem::path& absolutePath);

} // namespace vantor
