/*
 * Names the light and dark colour modes, with fixed integer values.
 */
#pragma once

#include <cstdint>

namespace glimra::ui {

enum class ColorMode : std::int32_t { Light = 0, Dark = 1 };

} // namespace glimra::ui
