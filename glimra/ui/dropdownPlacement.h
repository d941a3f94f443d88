#pragma once

#include <cstddef>

namespace glimra::ui {

/** Where the list of a select or combo box opens, and how high it is. */
struct DropdownPlacement {
    bool above = false;
    int height = 0; // whole rows, at least one
};

/**
 * Places a dropdown of `itemCount` rows of `itemHeight` (at most `maxRows`
 * shown) beside its control: below when the rows fit there, else above when
 * they fit there, else on the larger side (below on a tie) with all its
 * space. The height is cut to whole rows, never fewer than one.
 */
DropdownPlacement placeDropdown(float itemHeight, std::size_t maxRows, std::size_t itemCount, int spaceBelow,
    int spaceAbove);

} // namespace glimra::ui
