#pragma once

#include "glimra/common/geometry.h"

#include <span>

namespace glimra::ui {

/**
 * Of the displays (screen coordinates), the one that holds the point, else
 * the one whose edge is nearest to it; empty for no displays. Backends share
 * it to answer Application::Impl::displayBoundsAt.
 */
Rect displayNearest(std::span<const Rect> displays, Point point);

/**
 * A rectangle of `size` centred on `area`, then moved (and where it is larger,
 * cut to the display's size) to lie wholly on `display`. An empty display
 * leaves it centred.
 */
Rect centredWithin(const Rect& area, Size size, const Rect& display);

} // namespace glimra::ui
