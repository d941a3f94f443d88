#include "desktop/kit/appearanceSettings.h"

#include "foundation/settingsStore.h"
#include "common/dateFormat.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/theme.h"
#include "glimra/ui/application.h"

namespace vantor::desktop {

void loadAppearanceSettings(SettingsStore& store)
{
    auto* app = glimra::ui::Application::instance();
    if (!app)
        return;

    std::string variant = store.getSetting("appearance.themeVariant")
                              .value_or(app->colorMode() == glimra::ui::ColorMode::Dark ? "consoleDeep"
                                                                                         : "tideMinimal");
    const std::uint32_t accent = accentColorFor(store.getSetting("appearance.accent").value_or("sky"));
    const bool dark = isDarkVariant(variant);
    selectAppearance(std::move(variant), accent);

    app->setColorMode(dark ? glimra::ui::ColorMode::Dark : glimra::ui::ColorMode::Light);
    Palette palette;
    computePalette(palette);
    app->setTheme(std::make_shared<Theme>(palette));

    setDateFormat(parseDateFormat(store.getSetting("appearance.dateFormat").value_or("relative")));
}

void loadUiFontFamily(SettingsStore& store)
{
    auto* app = glimra::ui::Application::instance();
    if (!app)
        return;
    const std::string family = store.getSetting("appearance.uiFontFamily").value_or("Inter");
    app->fonts().setUiFamily(resolveUiFontFamily(app->fonts(), family));
}

std::string resolveUiFontFamily(glimra::ui::FontCollection& fonts, const std::string& family)
{
    if (family == "System")
        return {};
    if (fonts.matchTypeface(family, glimra::gfx::FontStyle {}))
        return family;
    return "Inter";
}

} // namespace vantor::desktop
