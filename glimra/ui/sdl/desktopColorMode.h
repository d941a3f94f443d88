#pragma once

#include "glimra/ui/colorMode.h"

#include <optional>
#include <string_view>

namespace glimra::ui::sdl {

/**
 * The colour mode the desktop asks for: VANTOR_COLOR_MODE ("dark" or
 * "light") when set, else the desktop's colour-scheme setting when it can be
 * read (gsettings; a missing tool or setting is not an error), else light.
 */
ColorMode desktopColorMode();

/** Reads a colour-scheme value such as "'prefer-dark'" or "dark"; none for anything else. */
std::optional<ColorMode> parseColorScheme(std::string_view text);

} // namespace glimra::ui::sdl
