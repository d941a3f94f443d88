#pragma once

#include "diff/diffFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::diff {

/**
 * One display row of the side-by-side view. It holds copies of the texts, so
 * it does not depend on the DiffFile it was built from. The kinds are not the
 * DiffLine kinds: here 2 is a hunk header.
 */
struct DiffRow {
    enum Kind : std::int32_t { Context = 0, Change = 1, HunkHeader = 2 };

    std::int32_t kind = Context;
    std::int32_t oldLineNo = 0; // 0 when the row has no old side
    std::string oldText;
    bool hasOld = false;
    std::int32_t newLineNo = 0; // 0 when the row has no new side
    std::string newText;
    bool hasNew = false;
    std::string headerText; // hunk header rows only

    friend bool operator==(const DiffRow&, const DiffRow&) = default;
};

/**
 * The display rows of a file: per hunk a header row, then its lines. Context
 * lines give context rows; each run of removed and added lines between them
 * gives change rows that pair the i-th removed line with the i-th added line,
 * whatever their texts, the surplus of the longer side last with one side
 * empty. A file without hunks gives no rows.
 */
std::vector<DiffRow> buildDiffRows(const DiffFile& file);

} // namespace vantor::diff
