#include "diff/diffShape.h"

#include "common/textHelpers.h"
#include "glimra/ui/textLines.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

namespace vantor::diff {

namespace {

// Display columns from the start of a line to `end` bytes into it, counted as printableLine lays
// them out: a tab to its stop, control characters (C0, DEL, C1) none; stops once there are `enough`.
std::int32_t columnsOf(std::string_view text, std::size_t end, std::int32_t enough)
{
    std::int32_t columns = 0;
    end = std::min(end, text.size());
    for (std::size_t i = 0; i < end && columns < enough; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\t')
            columns += glimra::ui::tabStopColumns - columns % glimra::ui::tabStopColumns;
        else if (byte < 0x20 || byte == 0x7f)
            continue;
        else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f
            && static_cast<unsigned char>(text[i + 1]) >= 0x80)
            ++i;
        else if (!vantor::isUtf8ContinuationByte(char(byte)))
            ++columns;
    }
    return columns;
}

// Where the two texts first differ, in bytes, backed up to the start of the character there.
std::size_t firstDifference(std::string_view a, std::string_view b)
{
    const auto [atA, atB] = std::ranges::mismatch(a, b);
    std::size_t at = std::size_t(atA - a.begin());
    while (at > 0 && at < a.size() && vantor::isUtf8ContinuationByte(a[at]))
        --at;
    return at;
}

} // namespace

DiffShape measureDiffShape(const std::vector<DiffRow>& rows)
{
    DiffShape shape;
    shape.sideBySideRows = rows.size();
    shape.unifiedRows = rows.size();
    std::int32_t longest = 0;
    std::int32_t changes = 0;
    for (const DiffRow& row : rows) {
        if (row.kind == DiffRow::HunkHeader)
            continue;
        if (longest < usefulSideColumns) {
            longest = std::max(longest, columnsOf(row.oldText, row.oldText.size(), usefulSideColumns));
            longest = std::max(longest, columnsOf(row.newText, row.newText.size(), usefulSideColumns));
        }
        if (row.kind != DiffRow::Change || !row.hasOld || !row.hasNew)
            continue;
        ++shape.unifiedRows; // the old and the new line each on a row of its own
        // A line changed far to the right shows its change only if its side reaches there.
        const std::size_t at = firstDifference(row.oldText, row.newText);
        for (const std::string& text : { std::cref(row.oldText), std::cref(row.newText) }) {
            const std::int32_t start = columnsOf(text, at, std::numeric_limits<std::int32_t>::max());
            const std::int32_t end = columnsOf(text, text.size(), start + changeColumnsShown);
            changes = std::max(changes, std::min(end, start + changeColumnsShown));
        }
    }
    shape.sideColumnsWanted = std::max(longest, changes);
    return shape;
}

} // namespace vantor::diff
