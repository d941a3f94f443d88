#include "diff/diffShape.h"
#include "diff/unifiedDiffParser.h"

#include <gtest/gtest.h>

using namespace vantor::diff;

namespace {

DiffShape shapeOf(const std::string& hunkLines)
{
    return measureDiffShape(buildDiffRows(parseFileDiff("--- a/f\n+++ b/f\n@@ -1,9 +1,9 @@\n" + hunkLines)));
}

} // namespace

// What a side must show for the two sides to be worth their room: the lines
// (up to a useful width) and, on paired lines, where the change starts and a
// little of it. The unified layout has a row more for every paired line.
TEST(DiffShape, CountsTheColumnsASideMustShowAndTheRowsOfEachLayout)
{
    const std::string longContext = " " + std::string(70, 'c') + "\n";
    struct Case {
        const char* what;
        std::string lines;
        std::size_t sideBySideRows, unifiedRows;
        std::int32_t columns;
    };
    const Case cases[] = {
        { "short lines", " ab\n-abc\n+abd\n", 3, 4, 3 },
        { "the useful width of long lines, no more", longContext, 2, 2, usefulSideColumns },
        // The change starts at column 30: it and the 5 columns after it end the longer line.
        { "a change far to the right", "-int main(void) { return helper(); }\n+int main(void) { return helper2(); }\n",
          2, 3, 36 },
        { "a change that starts in the middle", "-" + std::string(30, 'a') + "b" + std::string(30, 'a') + "\n+"
          + std::string(30, 'a') + "c" + std::string(30, 'a') + "\n", 2, 3, usefulSideColumns },
        { "a change past the useful width", "-" + std::string(60, 'a') + "b" + std::string(30, 'a') + "\n+"
          + std::string(60, 'a') + "c" + std::string(30, 'a') + "\n", 2, 3, 60 + changeColumnsShown },
        // A tab reaches the next stop of four columns: the change starts at column 8.
        { "tabs count to their stop", "-\t\told = 1;\n+\t\tnew = 1;\n", 2, 3, 8 + changeColumnsShown },
        // Added and removed lines without a partner show from their first column.
        { "lines without a partner", "-gone\n-gone too\n+new\n", 3, 4, 8 },
        // Control characters take no column: printableLine drops them.
        { "control characters", "-\x1b[0mab\x7f\xc2\x85" "c\n+\x1b[0mab\x7f\xc2\x85" "d\n", 2, 3, 6 },
        // Code points, not bytes: "é" is one column.
        { "UTF-8", "-caf\xc3\xa9 au lait\n+caf\xc3\xa9 au miel\n", 2, 3, 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DiffShape shape = shapeOf(c.lines);
        EXPECT_EQ(shape.sideBySideRows, c.sideBySideRows);
        EXPECT_EQ(shape.unifiedRows, c.unifiedRows);
        EXPECT_EQ(shape.sideColumnsWanted, c.columns);
    }
    EXPECT_EQ(measureDiffShape({}), DiffShape {});
}
