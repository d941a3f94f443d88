#pragma once

// A diff made ready for the viewer off the UI thread. Parsing a file of
// 20,000 changed lines and building its rows allocates megabytes; while the
// heap grows that takes tens of milliseconds, which a worker can spend and
// the UI thread cannot.

#include "diff/diffFile.h"
#include "diff/diffRow.h"
#include "diff/diffShape.h"

#include <string_view>
#include <vector>

namespace vantor::diff {

/** A parsed file and its display rows: `rows` is buildDiffRows(file), `shape` is measureDiffShape(rows). */
struct PreparedDiff {
    DiffFile file;
    std::vector<DiffRow> rows;
    // Measured with the rows: reading every line's columns is as long a walk
    // over 20,000 lines as building them.
    DiffShape shape;
};

/** parseFileDiff, then buildDiffRows and measureDiffShape. Pure: any thread. */
PreparedDiff prepareDiff(std::string_view text);

/** buildDiffRows and measureDiffShape of a file parsed already. Pure: any thread. */
PreparedDiff prepareDiff(DiffFile file);

} // namespace vantor::diff
