#include "diff/preparedDiff.h"

#include "diff/unifiedDiffParser.h"

namespace vantor::diff {

PreparedDiff prepareDiff(std::string_view text)
{
    PreparedDiff prepared;
    prepared.file = parseFileDiff(text);
    prepared.rows = buildDiffRows(prepared.file);
    prepared.shape = measureDiffShape(prepared.rows);
    return prepared;
}

} // namespace vantor::diff
