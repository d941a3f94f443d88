#pragma once

#include "diff/diffRow.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantor::diff {

/**
 * What the viewer needs to know of a file's rows to choose between its two
 * layouts at a width: side by side (a row per DiffRow) or unified (a row per
 * line: the old and the new line of a paired change row on rows of their
 * own). Measured once per file, in text columns (code points, a tab reaching
 * the next stop of four), so that a host can size a viewer for any width
 * before it makes one.
 */
struct DiffShape {
    std::size_t sideBySideRows = 0;
    std::size_t unifiedRows = 0;
    /**
     * The columns each side must show for the two sides to be worth showing:
     * the start of each changed part of a paired line and a few columns of it,
     * and as much of the longest line as a side usefully shows.
     */
    std::int32_t sideColumnsWanted = 0;

    friend bool operator==(const DiffShape&, const DiffShape&) = default;
};

/** Columns of a line that a side shows whole before the two sides are cramped, if its lines are that long. */
inline constexpr std::int32_t usefulSideColumns = 40;
/** Columns of a changed part a side must show beyond where the change starts. */
inline constexpr std::int32_t changeColumnsShown = 8;

/** The shape of `rows` (buildDiffRows). Linear in the bytes of the texts; pure. */
DiffShape measureDiffShape(const std::vector<DiffRow>& rows);

} // namespace vantor::diff
