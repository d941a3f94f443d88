/*
 * Turns failed or postponed settings calls into log lines and toasts. saveSettings runs a write
 * and passes an exception to tellSettingsNotSaved, which logs it and shows a toast if there is a
 * window. For reads the steps are separate: noteSettingsNotRead logs and returns the reason, and
 * the caller decides where to show it. The toasts all pass through showSettingsToast, which drops
 * a repeat of one still showing.
 */
#include "desktop/kit/settingsWrite.h"

#include "desktop/kit/palette.h"
#include "desktop/kit/svgIcons.h"
#include "foundation/settingsStore.h"
#include "glimra/common/logging.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toaster.h"
#include "glimra/ui/window.h"

#include <cstdint>
#include <system_error>

namespace vantor::desktop {

std::string settingsFailureReason(const std::exception& error)
{
    // what() of a system_error usually puts context in front of the code's message; the code's
    // message alone is the bare reason, which fits into the sentences built below.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return system->code().message();
    return error.what();
}

namespace {

/** A toast, unless one with the same title and message shows already. */
void showSettingsToast(glimra::ui::Window& window, const std::filesystem::path& assetsDir, std::string title,
                       std::string message, const char* icon, std::size_t paletteEntry)
{
    // Title and message must both match, so the same failure of two different settings still gives
    // two toasts. The comparison comes before the strings are moved away.
    for (const auto& shown : window.toaster().toasts()) {
        if (shown->title() == title && shown->message() == message)
            return;
    }
    glimra::ui::ToastOptions toast;
    toast.title = std::move(title);
    toast.message = std::move(message);
    toast.icon = loadTintedSvgIcon(assetsDir / icon, currentPalette()[paletteEntry], 10);
    toast.durationMs = 8000;
    window.toaster().show(std::move(toast));
}

void showSettingsFailure(glimra::ui::Window& window, const std::filesystem::path& assetsDir, std::string title,
                         std::string message)
{
    showSettingsToast(window, assetsDir, std::move(title), std::move(message), "error.svg", 17);
}

} // namespace

void showSettingsNotSaved(glimra::ui::Window& window, const std::filesystem::path& assetsDir, const std::string& what,
                          const std::string& reason)
{
    // "The theme" with the reason "database is locked" reads "The theme was not saved: database is
    // locked." The full stop is added here, so a reason should come without one.
    showSettingsFailure(window, assetsDir, "Not saved", what + " was not saved: " + reason + ".");
}

void showSettingsSavedLater(glimra::ui::Window& window, const std::filesystem::path& assetsDir, const std::string& what)
{
    showSettingsToast(window, assetsDir, "Not saved yet", settingsSavedLaterText(what), "warning.svg", 19);
}

void showSettingsDatabaseMadeAgain(glimra::ui::Window& window, const std::filesystem::path& assetsDir)
{
    showSettingsToast(window, assetsDir, "Settings database made again",
                      "The settings database was deleted while Vantor was running. Vantor made it again with the settings it held.",
                      "warning.svg", 19);
}

std::string settingsSavedLaterText(const std::string& what)
{
    return what + " is saved as soon as the settings database is free: another program holds it.";
}

std::string noteSettingsNotRead(const std::string& what, const std::exception& error)
{
    // The log gets the exception's full text, the caller only the shorter reason.
    glimra::logWarning() << "settings: " << what << " could not be read: " << error.what();
    return settingsFailureReason(error);
}

std::string settingsNotReadText(const std::string& what, const std::string& reason)
{
    return what + " could not be read: " + reason + ".";
}

void showSettingsNotRead(glimra::ui::Window& window, const std::filesystem::path& assetsDir, const std::string& what,
                         const std::string& reason)
{
    showSettingsFailure(window, assetsDir, "Not read", settingsNotReadText(what, reason));
}

void tellSettingsNotSaved(glimra::ui::Window* window, const std::filesystem::path& assetsDir, const std::string& what,
                          const std::exception& error)
{
    // Logged before the window is looked at, so a failure without a window still leaves a trace.
    glimra::logWarning() << "settings: " << what << " was not saved: " << error.what();
    if (window)
        showSettingsNotSaved(*window, assetsDir, what, settingsFailureReason(error));
}

bool saveSettings(glimra::ui::Window* window, const std::filesystem::path& assetsDir, const std::string& what,
                  const std::function<void()>& write)
{
    try {
        // Taken before the write so that a change in the count shows what this call did: 3 before
        // and 4 after means the write returned normally but the store kept a change for later.
        const std::uint64_t keptBefore = vantor::SettingsStore::changesKeptOnThisThread();
        write();
        if (window && vantor::SettingsStore::changesKeptOnThisThread() != keptBefore)
            showSettingsSavedLater(*window, assetsDir, what);
        // A kept change counts as success too; only an exception gives false.
        return true;
    } catch (const std::exception& error) {
        // Only exceptions derived from std::exception end here; anything else thrown by `write`
        // passes on to the caller.
        tellSettingsNotSaved(window, assetsDir, what, error);
        return false;
    }
}

} // namespace vantor::desktop
