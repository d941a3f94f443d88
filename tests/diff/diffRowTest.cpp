#include "diff/diffRow.h"
#include "diff/unifiedDiffParser.h"

#include <gtest/gtest.h>

using namespace vantor::diff;

namespace {

// One line per row: "H <header>", or "<kind> <old side> | <new side>" where a
// side is "<number>:<text>" or "-" when the row has none.
std::string describe(const std::vector<DiffRow>& rows)
{
    std::string out;
    for (const DiffRow& row : rows) {
        if (row.kind == DiffRow::HunkHeader) {
            EXPECT_FALSE(row.hasOld || row.hasNew);
            out += "H " + row.headerText + "\n";
            continue;
        }
        auto side = [](bool has, int number, const std::string& text) {
            return has ? std::to_string(number) + ":" + text : std::string("-");
        };
        out += (row.kind == DiffRow::Change ? "C " : "  ") + side(row.hasOld, row.oldLineNo, row.oldText) + " | "
            + side(row.hasNew, row.newLineNo, row.newText) + "\n";
    }
    return out;
}

} // namespace

TEST(BuildDiffRows, PairsRemovedWithAddedLinesWithinEachRun)
{
    struct Case {
        const char* name;
        std::string diff;
        std::string rows;
    };
    const Case cases[] = {
        { "empty file", "", "" },
        { "three removed, one added, between context",
            "--- a/f\n+++ b/f\n@@ -1,5 +1,3 @@\n a\n-b\n-c\n-d\n+B\n e\n",
            "H @@ -1,5 +1,3 @@\n  1:a | 1:a\nC 2:b | 2:B\nC 3:c | -\nC 4:d | -\n  5:e | 3:e\n" },
        { "new file: only added lines", "--- /dev/null\n+++ b/n\n@@ -0,0 +1,2 @@\n+x\n+y\n",
            "H @@ -0,0 +1,2 @@\nC - | 1:x\nC - | 2:y\n" },
        // A context line ends a run: lines on either side of it are never paired.
        { "no pairing across context", "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\n b\n+c\n",
            "H @@ -1,2 +1,2 @@\nC 1:a | -\n  2:b | 1:b\nC - | 2:c\n" },
        // Added lines first in the text still sit beside the removed ones.
        { "added before removed", "--- a/f\n+++ b/f\n@@ -1 +1,2 @@\n+n1\n+n2\n-o1\n",
            "H @@ -1 +1,2 @@\nC 1:o1 | 1:n1\nC - | 2:n2\n" },
        { "hunk without lines, then another",
            "--- a/f\n+++ b/f\n@@ -1,0 +1,0 @@\n@@ -4 +4 @@\n-p\n+q\n",
            "H @@ -1,0 +1,0 @@\nH @@ -4 +4 @@\nC 4:p | 4:q\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(buildDiffRows(parseFileDiff(c.diff))), c.rows);
    }
}

TEST(BuildDiffRows, RowsOwnTheirTexts)
{
    std::vector<DiffRow> rows;
    {
        DiffFile file = parseFileDiff("--- a/f\n+++ b/f\n@@ -1 +1 @@\n-old text\n+new text\n");
        rows = buildDiffRows(file);
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].oldText, "old text");
    EXPECT_EQ(rows[1].newText, "new text");
}
