/*
 * Chooses the side on which a dropdown opens and cuts its height to whole rows.
 */
#include "glimra/ui/dropdownPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace glimra::ui {

DropdownPlacement placeDropdown(float itemHeight, std::size_t maxRows, std::size_t itemCount, int spaceBelow,
    int spaceAbove)
{
    const float wanted = std::min(float(maxRows) * itemHeight, float(itemCount) * itemHeight);
    DropdownPlacement placement;
    float height = wanted;
    if (float(spaceBelow) >= wanted) {
        placement.above = false;
    } else if (float(spaceAbove) >= wanted) {
        placement.above = true;
    } else {
        placement.above = spaceAbove > spaceBelow;
        height = float(placement.above ? spaceAbove : spaceBelow);
    }
    if (itemHeight <= 0)
        return placement; // nothing to cut into rows
    // Ten rows of 20 want 200; with 90 below and 130 above, the list opens above with 6 rows, 120
    // high. The minimum of one row holds even without items or space.
    const auto rows = std::max<std::int64_t>(1, std::int64_t(std::trunc(height / itemHeight)));
    placement.height = int(std::trunc(float(rows) * itemHeight));
    return placement;
}

} // namespace glimra::ui
