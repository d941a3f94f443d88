/*
 * Applies the stored look and interface font to the application, with defaults for settings that
 * are absent. When a read throws, both loaders still finish with what they have and rethrow at the
 * end, so the caller learns of the failure after a usable look is in place. Without an application
 * they return before reading anything.
 */
#include "desktop/kit/appearanceSettings.h"

#include "foundation/settingsStore.h"
#include "common/dateFormat.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/theme.h"
#include "glimra/ui/application.h"

#include <exception>
#include <optional>

namespace vantor::desktop {

void loadAppearanceSettings(SettingsStore& store)
{
    auto* app = glimra::ui::Application::instance();
    if (!app)
        return;

    std::optional<std::string> variant;
    std::optional<std::string> accent;
    std::optional<std::string> dateFormat;
    std::exception_ptr failure;
    try {
        // The first read that throws skips the rest: if the accent fails, the stored variant still
        // applies, while the accent and the date format take their defaults.
        variant = store.getSetting("appearance.themeVariant");
        accent = store.getSetting("appearance.accent");
        dateFormat = store.getSetting("appearance.dateFormat");
    } catch (...) {
        failure = std::current_exception(); // the run still needs a look: the defaults
    }
    std::string themeVariant =
        variant.value_or(app->colorMode() == glimra::ui::ColorMode::Dark ? "consoleDeep" : "tideMinimal");
    // Worked out before themeVariant is moved from.
    const bool dark = isDarkVariant(themeVariant);
    selectAppearance(std::move(themeVariant), accentColorFor(accent.value_or("sky")));

    app->setColorMode(dark ? glimra::ui::ColorMode::Dark : glimra::ui::ColorMode::Light);
    Palette palette;
    // Is passed neither variant nor accent, so selectAppearance has to run before it.
    computePalette(palette);
    app->setTheme(std::make_shared<Theme>(palette));

    setDateFormat(parseDateFormat(dateFormat.value_or("relative")));
    if (failure)
        std::rethrow_exception(failure);
}

void loadUiFontFamily(SettingsStore& store)
{
    auto* app = glimra::ui::Application::instance();
    if (!app)
        return;
    std::optional<std::string> family;
    std::exception_ptr failure;
    try {
        family = store.getSetting("appearance.uiFontFamily");
    } catch (...) {
        failure = std::current_exception();
    }
    app->fonts().setUiFamily(resolveUiFontFamily(app->fonts(), family.value_or("Inter")));
    if (failure)
        std::rethrow_exception(failure);
}

// "System" gives an empty name without a lookup. A family the collection cannot match is replaced
// by Inter, which is itself not looked up.
std::string resolveUiFontFamily(glimra::ui::FontCollection& fonts, const std::string& family)
{
    if (family == "System")
        return {};
    if (fonts.matchTypeface(family, glimra::gfx::FontStyle {}))
        return family;
    return "Inter";
}

} // namespace vantor::desktop
