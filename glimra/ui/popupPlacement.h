#pragma once

// Where a popup opens inside the part of its window that the screen shows
// (Window::popupArea): beside what opened it where it fits, else on the other
// side, else moved in; never past the area's edges.

#include "glimra/common/geometry.h"

namespace glimra::ui {

/**
 * Where a popup of `size` opens at `point` (a context menu at the pointer, a
 * menu under its title): its top-left at the point where it fits into
 * `area`. Along an axis where it does not, it opens the other way from the
 * point (upward, leftward) where that fits, else it is moved inside the area.
 * A popup higher or wider than the area is cut to it, from the area's top or
 * left edge; its owner scrolls what is cut.
 */
Rect placeAtPoint(Point point, Size size, const Rect& area);

/**
 * Where a popup of `size` opens beside `beside` (a submenu beside its menu),
 * its top at `top`: to the right where it fits into `area`, else to the left
 * where that fits, else on the side with more room, moved inside. It moves
 * up where it would run past the area's bottom, and is cut as placeAtPoint
 * cuts.
 */
Rect placeBeside(const Rect& beside, int top, Size size, const Rect& area);

/**
 * `rect` moved to lie inside `area`; where it is wider or higher than the
 * area, it starts at the area's left or top edge. Never cut. An empty area
 * leaves it where it is.
 */
Rect movedInside(const Rect& rect, const Rect& area);

} // namespace glimra::ui
