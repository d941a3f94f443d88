#pragma once

// Writes to the settings database made from the UI. A write can fail (another
// program holds the database locked past the wait, the disk is full); it then
// changes nothing, and the program carries on once the user has been told.

#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace glimra::ui {
class Window;
}

namespace vantor::desktop {

/**
 * Runs `write`, which changes the settings database. When it throws, the
 * failure is logged and a toast on `window` (none when null) says that `what`
 * ("The theme", capitalised, singular) was not saved, and why in the
 * database's words. Returns whether it was saved.
 */
bool saveSettings(glimra::ui::Window* window, const std::filesystem::path& assetsDir, const std::string& what,
                  const std::function<void()>& write);

/** The toast of a failed write, for a writer that caught the failure itself. */
void showSettingsNotSaved(glimra::ui::Window& window, const std::filesystem::path& assetsDir, const std::string& what,
                          const std::string& reason);

/** Why a settings call failed: SQLite's text ("database is locked") for its errors, else the exception's. */
std::string settingsFailureReason(const std::exception& error);

} // namespace vantor::desktop
