#pragma once

// Start-up steps that turn the stored appearance settings into the look of the
// run: the palette, the colour mode, the application theme, the date format and
// the UI font family. Changed settings take effect at the next start.

#include <string>

namespace glimra::ui {
class FontCollection;
}

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

/**
 * Reads "appearance.themeVariant" (absent: "consoleDeep" in dark mode, else
 * "tideMinimal"), "appearance.accent" (absent: "sky") and
 * "appearance.dateFormat" (absent: "relative"); selects the palette, switches
 * the colour mode, installs the application Theme and the date format.
 * Does nothing without a framework application. When the store cannot be
 * read, the defaults are applied and the store's error propagates.
 */
void loadAppearanceSettings(SettingsStore& store);

/**
 * Installs the UI family of "appearance.uiFontFamily" (absent: "Inter"); call
 * after the fonts are registered. When the store cannot be read, "Inter" is
 * installed and the store's error propagates.
 */
void loadUiFontFamily(SettingsStore& store);

/**
 * "System" gives "" (the platform's default face); a family the collection
 * matches at weight 400 stays as it is; any other gives "Inter".
 */
std::string resolveUiFontFamily(glimra::ui::FontCollection& fonts, const std::string& family);

} // namespace vantor::desktop
