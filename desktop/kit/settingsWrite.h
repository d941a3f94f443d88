#pragma once

// Reads and writes of the settings database made from the UI. Either can
// fail (another program holds the database locked past the wait, the disk is
// full, the file is damaged); a failed write changes nothing, a failed read
// gives nothing, and the program carries on once the user has been told.

#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>

namespace glimra::ui {
class Window;
}

namespace vantor::desktop {

/**
 * Runs `write`, which changes the settings database. When it throws, the
 * failure is logged and a toast on `window` (none when null) says that `what`
 * ("The theme", capitalised, singular) was not saved, and why in the
 * database's words. A change that another program's lock kept out is kept by
 * the store and written once the database answers: a toast says so
 * (showSettingsSavedLater). Returns whether it was saved or kept.
 */
bool saveSettings(glimra::ui::Window* window, const std::filesystem::path& assetsDir, const std::string& what,
                  const std::function<void()>& write);

/** Logs that `what` was not saved, and why, and says so in a toast on `window` (none when null), as saveSettings does. */
void tellSettingsNotSaved(glimra::ui::Window* window, const std::filesystem::path& assetsDir, const std::string& what,
                          const std::exception& error);

/** The toast of a failed write, for a writer that caught the failure itself. */
void showSettingsNotSaved(glimra::ui::Window& window, const std::filesystem::path& assetsDir, const std::string& what,
                          const std::string& reason);

/** The toast "Not saved yet" with settingsSavedLaterText, for a change the store keeps until the database answers. */
void showSettingsSavedLater(glimra::ui::Window& window, const std::filesystem::path& assetsDir, const std::string& what);

/** "<what> is saved as soon as the settings database is free: another program holds it." */
std::string settingsSavedLaterText(const std::string& what);

/**
 * The toast "Settings database made again": another program deleted it while
 * the client ran, and the store made it again with what it held.
 */
void showSettingsDatabaseMadeAgain(glimra::ui::Window& window, const std::filesystem::path& assetsDir);

/** Why a settings call failed: SQLite's text ("database is locked") for its errors, else the exception's. */
std::string settingsFailureReason(const std::exception& error);

/** Logs that `what` could not be read and returns why (settingsFailureReason). */
std::string noteSettingsNotRead(const std::string& what, const std::exception& error);

/**
 * Runs `read`, which reads the settings database, and gives its value. When
 * it throws, the failure is logged and the reason comes back instead, for the
 * caller to show what it read and say what it could not (settingsNotReadText).
 */
template<typename Read>
auto readSettings(const std::string& what, Read&& read) -> std::expected<std::invoke_result_t<Read&>, std::string>
{
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Read&>>) {
            read();
            return {};
        } else {
            return read();
        }
    } catch (const std::exception& error) {
        return std::unexpected(noteSettingsNotRead(what, error));
    }
}

/** "<what> could not be read: <reason>." — `what` capitalised, as for saveSettings. */
std::string settingsNotReadText(const std::string& what, const std::string& reason);

/**
 * A toast "Not read" on `window` with settingsNotReadText, for what has no
 * page of its own to say it on. One that shows already is not repeated.
 */
void showSettingsNotRead(glimra::ui::Window& window, const std::filesystem::path& assetsDir, const std::string& what,
                         const std::string& reason);

} // namespace vantor::desktop
