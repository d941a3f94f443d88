#pragma once

#include <cstdint>

namespace glimra::ui {

/** The mouse cursor a window shows; values outside the list show the arrow. */
enum class CursorShape : std::int32_t {
    Arrow = 0,
    IBeam = 1,
    Crosshair = 2,
    Hand = 3,
    ResizeWestEast = 4,
    ResizeNorthSouth = 5,
    ResizeNorthWestSouthEast = 6,
    ResizeNorthEastSouthWest = 7,
    Move = 8,
    Forbidden = 9,
    Wait = 10,
};

} // namespace glimra::ui
