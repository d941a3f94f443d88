#pragma once

// What the user is told, as the client quits, of the changes to the settings
// the store could not write before its end: the caller says it on stderr and
// in the log, and, when someone is there to read it, in a box whose words
// follow the store for as long as it shows.

#include "foundation/settingsStore.h"

#include <filesystem>
#include <functional>
#include <string>

namespace vantor {

/**
 * The words for the changes that wait, as `why` has them: those in a file are
 * saved at the next start; those no file could take (a full disk) are lost,
 * and the user must not count on them. Empty when none waits.
 */
std::string settingsNotSavedAtQuitText(const SettingsStore::WaitingChanges& why, const std::filesystem::path& db);

/** What the box says once the store has written every change it kept. */
std::string settingsSavedAtQuitText();

/**
 * Shows the words for what `settings` still keeps unsaved in a box on no
 * window, and runs it modally until the user closes it (its OK button,
 * Return, Escape or the window's close button). The words are the store's
 * as the box shows, read then, and follow it while it shows, as the store
 * goes on trying: what it writes meanwhile is said to be saved. `shown`
 * runs once the box is on screen: the window the user closed may go then,
 * and the client never seems gone before the box comes. Returns at once,
 * showing nothing and running nothing, when none waits or the application
 * quits unattended. UI thread.
 */
void showSettingsNotSavedAtQuit(SettingsStore& settings, const std::filesystem::path& db,
                                const std::function<void()>& shown = {});

} // namespace vantor
