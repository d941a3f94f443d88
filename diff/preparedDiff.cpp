/*
 * Builds the viewer's rows and shape from a diff, parsing text first.
 */
#include "diff/preparedDiff.h"

#include "diff/unifiedDiffParser.h"

#include <utility>

namespace vantor::diff {

PreparedDiff prepareDiff(std::string_view text)
{
    return prepareDiff(parseFileDiff(text));
}

PreparedDiff prepareDiff(DiffFile file)
{
    PreparedDiff prepared;
    prepared.rows = buildDiffRows(file);
    prepared.shape = measureDiffShape(prepared.rows);
    // Moved only now, since buildDiffRows above still reads it.
    prepared.file = std::move(file);
    return prepared;
}

} // namespace vantor::diff
