#include "desktop/kit/settingsWrite.h"

#include "desktop/kit/palette.h"
#include "desktop/kit/svgIcons.h"
#include "glimra/common/logging.h"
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

void showSettingsNotSaved(glimra::ui::Window& window, const std::filesystem::path& assetsDir, const std::string& what,
                          const std::string& reason)
{
    glimra::ui::ToastOptions toast;
    toast.title = "Not saved";
    toast.message = what + " was not saved: " + reason + ".";
    toast.icon = loadTintedSvgIcon(assetsDir / "error.svg", currentPalette()[17], 10);
    toast.durationMs = 8000;
    window.toaster().show(std::move(toast));
}

bool saveSettings(glimra::ui::Window* window, const std::filesystem::path& assetsDir, const std::string& what,
                  const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const std::exception& error) {
        const std::string reason = settingsFailureReason(error);
        glimra::logWarning() << "settings: " << what << " was not saved: " << error.what();
        if (window)
            showSettingsNotSaved(*window, assetsDir, what, reason);
        return false;
    }
}

} // namespace vantor::desktop
