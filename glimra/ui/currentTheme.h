#pragma once

#include <memory>

namespace glimra::ui {

class Theme;

/**
 * The theme widgets take their styles from: the application's current theme,
 * or the light theme while there is no application (or it has none yet).
 * A local copy keeps the theme alive while a getter runs, even if it replaces it.
 */
std::shared_ptr<Theme> currentTheme();

} // namespace glimra::ui
