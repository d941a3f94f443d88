/*
 * Flattens a file's hunks into display rows. Removed and added lines wait in two lists until a
 * context line or the end of the hunk, then go out as paired change rows, so no pair crosses a
 * hunk. The lists point into the file, while the rows copy its texts.
 */
#include "diff/diffRow.h"

#include <algorithm>

namespace vantor::diff {

namespace {

class RowBuilder {
public:
    explicit RowBuilder(std::vector<DiffRow>& rows)
        : m_rows(rows)
    {
    }

    void addHunk(const DiffHunk& hunk)
    {
        m_rows.push_back(DiffRow { .kind = DiffRow::HunkHeader, .headerText = hunk.header });
        for (const DiffLine& line : hunk.lines) {
            switch (line.kind) {
            case DiffLine::Removed:
                m_removed.push_back(&line);
                break;
            case DiffLine::Added:
                m_added.push_back(&line);
                break;
            default:
                // The waiting changes go out first, or this context row would land above lines
                // that precede it in the hunk.
                flush();
                m_rows.push_back(DiffRow { .kind = DiffRow::Context,
                    .oldLineNo = line.oldLineNo,
                    .oldText = line.text,
                    .hasOld = true,
                    .newLineNo = line.newLineNo,
                    .newText = line.text,
                    .hasNew = true });
                break;
            }
        }
        flush();
    }

private:
    void flush()
    {
        // Three removed lines and one added line give three rows: the first has both sides, the
        // other two keep hasNew false and new number 0.
        const std::size_t count = std::max(m_removed.size(), m_added.size());
        for (std::size_t i = 0; i < count; ++i) {
            DiffRow& row = m_rows.emplace_back();
            row.kind = DiffRow::Change;
            if (i < m_removed.size()) {
                row.oldLineNo = m_removed[i]->oldLineNo;
                row.oldText = m_removed[i]->text;
                row.hasOld = true;
            }
            if (i < m_added.size()) {
                row.newLineNo = m_added[i]->newLineNo;
                row.newText = m_added[i]->text;
                row.hasNew = true;
            }
        }
        m_removed.clear();
        m_added.clear();
    }

    std::vector<DiffRow>& m_rows;
    std::vector<const DiffLine*> m_removed;
    std::vector<const DiffLine*> m_added;
};

} // namespace

std::vector<DiffRow> buildDiffRows(const DiffFile& file)
{
    // An upper bound, since pairing can merge two lines into one row but never adds rows.
    std::size_t lineCount = 0;
    for (const DiffHunk& hunk : file.hunks)
        lineCount += 1 + hunk.lines.size();
    std::vector<DiffRow> rows;
    rows.reserve(lineCount);
    RowBuilder builder(rows);
    for (const DiffHunk& hunk : file.hunks)
        builder.addHunk(hunk);
    return rows;
}

} // namespace vantor::diff
