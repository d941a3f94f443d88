#include "desktop/kit/settingsWrite.h"

#include "desktop/kit/palette.h"
#include "desktop/kit/svgIcons.h"
#include "glimra/common/logging.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toaster.h"
#include "glimra/ui/window.h"

#include <system_error>

namespace vantor::desktop {

std::string settingsFailureReason(const std::exception& error)
{
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return system->code().message();
    return error.what();
}

namespace {

/** An error toast, unless one with the same title and message shows already. */
void showSettingsFailure(glimra::ui::Window& window, const std::filesystem::path& assetsDir, std::string title,
                         std::string message)
{
    for (const auto& shown : window.toaster().toasts()) {
        if (shown->title() == title && shown->message() == message)
            return;
    }
    glimra::ui::ToastOptions toast;
    toast.title = std::move(title);
    toast.message = std::move(message);
    toast.icon = loadTintedSvgIcon(assetsDir / "error.svg", currentPalette()[17], 10);
    toast.durationMs = 8000;
    window.toaster().show(std::move(toast));
}

} // namespace

void showSettingsNotSaved(glimra::ui::Window& window, const std::filesystem::path& assetsDir, const std::string& what,
                          const std::string& reason)
{
    showSettingsFailure(window, assetsDir, "Not saved", what + " was not saved: " + reason + ".");
}

std::string noteSettingsNotRead(const std::string& what, const std::exception& error)
{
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
    glimra::logWarning() << "settings: " << what << " was not saved: " << error.what();
    if (window)
        showSettingsNotSaved(*window, assetsDir, what, settingsFailureReason(error));
}

bool saveSettings(glimra::ui::Window* window, const std::filesystem::path& assetsDir, const std::string& what,
                  const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const std::exception& error) {
        tellSettingsNotSaved(window, assetsDir, what, error);
        return false;
    }
}

} // namespace vantor::desktop
