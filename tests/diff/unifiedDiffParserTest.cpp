#include "diff/unifiedDiffParser.h"
#include "tests/diff/diffInvariants.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>

using namespace vantor::diff;

namespace {

// One file per "F" line, one hunk per "H" line, then its lines as
// "<kind> <old> <new> |<text>" with kind ' ', '+' or '-'.
std::string describe(const std::vector<DiffFile>& files)
{
    std::string out;
    for (const DiffFile& file : files) {
        out += "F " + file.oldPath + " -> " + file.newPath + (file.binary ? " binary" : "");
        if (!file.oldMode.empty() || !file.newMode.empty())
            out += " mode " + file.oldMode + " -> " + file.newMode + (file.changesType() ? " type" : "");
        out += "\n";
        for (const DiffHunk& hunk : file.hunks) {
            out += "H " + std::to_string(hunk.oldStart) + "," + std::to_string(hunk.oldCount) + " "
                + std::to_string(hunk.newStart) + "," + std::to_string(hunk.newCount) + "\n";
            for (const DiffLine& line : hunk.lines) {
                const char kind = line.kind == DiffLine::Added ? '+' : line.kind == DiffLine::Removed ? '-' : ' ';
                out += std::string(1, kind) + " " + std::to_string(line.oldLineNo) + " "
                    + std::to_string(line.newLineNo) + " |" + line.text + "\n";
            }
        }
    }
    return out;
}

/** A diff's text and the files it holds, as describe() writes them. */
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

void expectEachParsedAsDescribed(std::span<const Case> cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto files = parseUnifiedDiff(c.input);
        EXPECT_EQ(describe(files), c.expected);
        for (const DiffFile& file : files)
            test::expectConsistentNumbers(file);
    }
}

} // namespace

TEST(ParseUnifiedDiff, ReadsFilesHunksAndLines)
{
    const Case cases[] = {
        { "empty input", "", "" },
        { "only headers without ---/+++", "diff --git a/x b/x\nindex 1..2 100644\n", "" },
        { "binary notice", "diff --git a/x.png b/x.png\nindex 1..2 100644\nBinary files a/x.png and b/x.png differ\n",
            "F  ->  binary\n" },
        { "new file",
            "--- /dev/null\n+++ b/src/x.cpp\n@@ -0,0 +1,3 @@\n+a\n+b\n+c\n",
            "F /dev/null -> src/x.cpp\nH 0,0 1,3\n+ 0 1 |a\n+ 0 2 |b\n+ 0 3 |c\n" },
        { "deleted file", "--- a/gone\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n",
            "F gone -> /dev/null\nH 1,1 0,0\n- 1 0 |x\n" },
        { "mixed hunk with section text",
            "--- a/f\n+++ b/f\n@@ -10,3 +10,3 @@ void f()\n a\n-b\n+B\n c\n",
            "F f -> f\nH 10,3 10,3\n  10 10 |a\n- 11 0 |b\n+ 0 11 |B\n  12 12 |c\n" },
        { "counts omitted read as 1", "--- a/f\n+++ b/f\n@@ -5 +5 @@\n-x\n+y\n",
            "F f -> f\nH 5,1 5,1\n- 5 0 |x\n+ 0 5 |y\n" },
        // Zero counts: the hunk expects nothing, so the line after it is not a body line.
        { "zero counts", "--- a/f\n+++ b/f\n@@ -1,0 +2,0 @@ section\n x\n", "F f -> f\nH 1,0 2,0\n" },
        { "time stamp after a tab", "--- a/x.txt\t2024-01-01 10:00:00\n+++ b/x.txt\t2024-01-01\n", "F x.txt -> x.txt\n" },
        { "space in a path ends with a tab", "--- a/my file.txt\t\n+++ b/my file.txt\n",
            "F my file.txt -> my file.txt\n" },
        { "only one prefix removed", "--- b/a/file\n+++ a/b/file\n", "F a/file -> b/file\n" },
        { "bare marker gives an empty path", "--- \n+++ b/x\n", "F  -> x\n" },
        { "CRLF and an added line of only CR",
            "--- a/f\r\n+++ b/f\r\n@@ -1,1 +1,2 @@\r\n a\r\n+\r\n",
            "F f -> f\nH 1,1 1,2\n  1 1 |a\n+ 0 2 |\n" },
        // Some editors strip the space of an empty context line: it is not a body line.
        { "empty context line without its space", "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n\n x\n y\n",
            "F f -> f\nH 1,2 1,2\n  1 1 |x\n  2 2 |y\n" },
        { "no newline notes change nothing",
            "--- a/f\n+++ b/f\n@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+b\n\\ No newline at end of file",
            "F f -> f\nH 1,1 1,1\n- 1 0 |a\n+ 0 1 |b\n" },
        { "two files",
            "diff --git a/a b/a\n--- a/a\n+++ b/a\n@@ -1 +1 @@\n-1\n+2\ndiff --git a/b b/b\n--- a/b\n+++ b/b\n@@ -3 +3 @@\n-3\n+4\n",
            "F a -> a\nH 1,1 1,1\n- 1 0 |1\n+ 0 1 |2\nF b -> b\nH 3,1 3,1\n- 3 0 |3\n+ 0 3 |4\n" },
        { "a file without hunks is overwritten by the next",
            "--- a/a\n+++ b/a\n--- a/b\n+++ b/b\n@@ -1 +1 @@\n-x\n+y\n", "F b -> b\nH 1,1 1,1\n- 1 0 |x\n+ 0 1 |y\n" },
        // The counts decide: "--- x" inside a hunk that expects old lines is a removed line "-- x".
        { "removed line that reads like a file header",
            "--- a/f\n+++ b/f\n@@ -1,2 +1 @@\n--- x\n-y\n+z\n", "F f -> f\nH 1,2 1,1\n- 1 0 |-- x\n- 2 0 |y\n+ 0 1 |z\n" },
        { "added line that reads like a file header", "--- a/f\n+++ b/f\n@@ -0,0 +1 @@\n+++ x\n",
            "F f -> f\nH 0,0 1,1\n+ 0 1 |++ x\n" },
        { "header number beyond 32 bits", "--- a/f\n+++ b/f\n@@ -99999999999,2 +1 @@\n", "F f -> f\nH 0,1 0,0\n" },
        { "header number without digits", "--- a/f\n+++ b/f\n@@ -,2 +1 @@\n", "F f -> f\nH 0,2 1,1\n" },
        { "unreadable header takes no lines", "--- a/f\n+++ b/f\n@@ garbage @@\n-x\n+y\n", "F f -> f\nH 0,0 0,0\n" },
        { "more body lines than announced", "--- a/f\n+++ b/f\n@@ -1 +1 @@\n-a\n+b\n+c\n-d\n",
            "F f -> f\nH 1,1 1,1\n- 1 0 |a\n+ 0 1 |b\n" },
        { "a new header while the hunk still expects lines",
            "--- a/f\n+++ b/f\n@@ -1,5 +1,5 @@\n x\n@@ -9 +9 @@\n-y\n+z\n",
            "F f -> f\nH 1,5 1,5\n  1 1 |x\nH 9,1 9,1\n- 9 0 |y\n+ 0 9 |z\n" },
        { "truncated inside a line", "--- a/f\n+++ b/f\n@@ -1,3 +1,3 @@\n a\n-b", "F f -> f\nH 1,3 1,3\n  1 1 |a\n- 2 0 |b\n" },
        // Bytes that are not UTF-8 are kept as they are, in paths and texts.
        { "invalid UTF-8 kept byte for byte", "--- a/\xff\xfe.txt\n+++ b/\xff\xfe.txt\n@@ -1 +1 @@\n-\xc3\n+\xe2\x82\n",
            "F \xff\xfe.txt -> \xff\xfe.txt\nH 1,1 1,1\n- 1 0 |\xc3\n+ 0 1 |\xe2\x82\n" },
        // Numbers near the top of the range stop at 0 instead of wrapping negative.
        { "line numbers beyond 32 bits", "--- a/f\n+++ b/f\n@@ -2147483647,2 +2147483647,2 @@\n a\n b\n",
            "F f -> f\nH 2147483647,2 2147483647,2\n  2147483647 2147483647 |a\n  0 0 |b\n" },
        { "binary notice after a text file stays with its own file",
            "diff --git a/t b/t\n--- a/t\n+++ b/t\n@@ -1 +1 @@\n-a\n+b\ndiff --git a/p b/p\nBinary files a/p and b/p differ\n",
            "F t -> t\nH 1,1 1,1\n- 1 0 |a\n+ 0 1 |b\nF  ->  binary\n" },
    };
    expectEachParsedAsDescribed(cases);
}

// git prints a type change as the path's deletion and then its addition,
// under the same "diff --git" line: the two are one file, the removed lines
// first, the added lines after, with the modes of both sides.
TEST(ParseUnifiedDiff, JoinsTheTwoSectionsOfATypeChange)
{
    const std::string linkGone = "diff --git a/p b/p\ndeleted file mode 120000\nindex 1de5659..0000000\n--- a/p\n+++ /dev/null\n"
                                 "@@ -1 +0,0 @@\n-target\n\\ No newline at end of file\n";
    const std::string linkCome = "diff --git a/p b/p\nnew file mode 120000\nindex 0000000..c7e58fc\n--- /dev/null\n+++ b/p\n"
                                 "@@ -0,0 +1 @@\n+dest\n\\ No newline at end of file\n";
    const std::string fileGone = "diff --git a/p b/p\ndeleted file mode 100644\nindex 814f4a4..0000000\n--- a/p\n+++ /dev/null\n"
                                 "@@ -1,2 +0,0 @@\n-one\n-two\n";
    const std::string fileCome = "diff --git a/p b/p\nnew file mode 100644\nindex 0000000..de98044\n--- /dev/null\n+++ b/p\n"
                                 "@@ -0,0 +1,3 @@\n+a\n+b\n+c\n";
    const std::string modeOnly = "diff --git a/m b/m\nold mode 100644\nnew mode 100755\n";
    const std::string modeAndLine = "diff --git a/m b/m\nold mode 100644\nnew mode 100755\nindex 1..2\n--- a/m\n+++ b/m\n"
                                    "@@ -1 +1,2 @@\n x\n+y\n";
    const std::string linkToFile = "F p -> p mode 120000 -> 100644 type\nH 1,1 0,0\n- 1 0 |target\nH 0,0 1,3\n"
                                   "+ 0 1 |a\n+ 0 2 |b\n+ 0 3 |c\n";
    const Case cases[] = {
        { "link to file", linkGone + fileCome, linkToFile },
        { "file to link", fileGone + linkCome,
            "F p -> p mode 100644 -> 120000 type\nH 1,2 0,0\n- 1 0 |one\n- 2 0 |two\nH 0,0 1,1\n+ 0 1 |dest\n" },
        { "file to submodule",
            fileGone
                + "diff --git a/p b/p\nnew file mode 160000\nindex 0000000..1e8f0a5\n--- /dev/null\n+++ b/p\n@@ -0,0 +1 @@\n"
                  "+Subproject commit 1e8f0a5b95cc65a427595ac2274610d563878f1b\n",
            "F p -> p mode 100644 -> 160000 type\nH 1,2 0,0\n- 1 0 |one\n- 2 0 |two\nH 0,0 1,1\n"
            "+ 0 1 |Subproject commit 1e8f0a5b95cc65a427595ac2274610d563878f1b\n" },
        // An empty file has no hunk, nor "---" and "+++" lines: the path comes from the other side.
        { "link to an empty file", linkGone + "diff --git a/p b/p\nnew file mode 100644\nindex 0000000..e69de29\n",
            "F p -> p mode 120000 -> 100644 type\nH 1,1 0,0\n- 1 0 |target\n" },
        { "empty file to link", "diff --git a/p b/p\ndeleted file mode 100644\nindex e69de29..0000000\n" + linkCome,
            "F p -> p mode 100644 -> 120000 type\nH 0,0 1,1\n+ 0 1 |dest\n" },
        { "link to binary file",
            linkGone + "diff --git a/p b/p\nnew file mode 100644\nindex 0000000..8352675\nBinary files /dev/null and b/p differ\n",
            "F p -> p binary mode 120000 -> 100644 type\nH 1,1 0,0\n- 1 0 |target\n" },
        // Modes alone change no type: the executable bit shows no lines, and with lines it is an ordinary file.
        { "a mode change beside type changes", modeOnly + linkGone + fileCome + modeAndLine,
            "F  ->  mode 100644 -> 100755\n" + linkToFile + "F m -> m mode 100644 -> 100755\nH 1,1 1,2\n  1 1 |x\n+ 0 2 |y\n" },
        { "a type change after a mode change with lines", modeAndLine + linkGone + fileCome,
            "F m -> m mode 100644 -> 100755\nH 1,1 1,2\n  1 1 |x\n+ 0 2 |y\n" + linkToFile },
        // Another path's addition after a deletion is no type change; nor is a deletion that ends the text.
        { "deletion then another path added",
            linkGone + "diff --git a/q b/q\nnew file mode 100644\n--- /dev/null\n+++ b/q\n@@ -0,0 +1 @@\n+q\n",
            "F p -> /dev/null mode 120000 -> \nH 1,1 0,0\n- 1 0 |target\nF /dev/null -> q mode  -> 100644\nH 0,0 1,1\n"
            "+ 0 1 |q\n" },
        { "deletion at the end", modeOnly + fileGone,
            "F  ->  mode 100644 -> 100755\nF p -> /dev/null mode 100644 -> \nH 1,2 0,0\n- 1 0 |one\n- 2 0 |two\n" },
        { "deletion of an empty file then a mode change", "diff --git a/p b/p\ndeleted file mode 100644\n" + modeOnly,
            "F  ->  mode 100644 -> 100755\n" },
        // The history's excerpts keep a section's mode lines and hunks without its "diff --git" line.
        { "excerpt of a type change",
            "deleted file mode 120000\n@@ -1 +0,0 @@\n-target\n\\ No newline at end of file\nnew file mode 100644\n"
            "@@ -0,0 +1,3 @@\n+a\n+b\n+c\n",
            "F  ->  mode 120000 -> 100644 type\nH 1,1 0,0\n- 1 0 |target\nH 0,0 1,3\n+ 0 1 |a\n+ 0 2 |b\n+ 0 3 |c\n" },
    };
    expectEachParsedAsDescribed(cases);
    EXPECT_EQ(describe({ parseFileDiff(linkGone + fileCome) }), linkToFile) << "the file a diff pane shows";
}

// A change of the permission bits alone is all git says of a "chmod +x": the
// mode lines, with no hunk and no "---" and "+++" lines. It is a file of its
// own, without paths, beside its lines where it has some, and after a move.
TEST(ParseUnifiedDiff, KeepsAChangeOfModeWithOrWithoutLines)
{
    const std::string madeExecutable = "diff --git a/tool.sh b/tool.sh\nold mode 100644\nnew mode 100755\n";
    const std::string moved = "diff --git a/a.sh b/c.sh\nold mode 100644\nnew mode 100755\nsimilarity index 100%\n"
                              "rename from a.sh\nrename to c.sh\n";
    const std::string withLines = "diff --git a/b.sh b/b.sh\nold mode 100755\nnew mode 100644\nindex 587be6b..b77b4eb\n"
                                  "--- a/b.sh\n+++ b/b.sh\n@@ -1 +1,2 @@\n x\n+y\n";
    const std::string other = "diff --git a/o b/o\nindex 1..2 100644\n--- a/o\n+++ b/o\n@@ -1 +1 @@\n-1\n+2\n";
    const Case cases[] = {
        { "made executable", madeExecutable, "F  ->  mode 100644 -> 100755\n" },
        { "CRLF", "diff --git a/t b/t\r\nold mode 100755\r\nnew mode 100644\r\n", "F  ->  mode 100755 -> 100644\n" },
        { "moved and made executable", moved, "F  ->  mode 100644 -> 100755\n" },
        { "moved, made executable and changed",
            "diff --git a/a.sh b/c.sh\nold mode 100644\nnew mode 100755\nsimilarity index 50%\nrename from a.sh\n"
            "rename to c.sh\nindex 1..2\n--- a/a.sh\n+++ b/c.sh\n@@ -1 +1 @@\n-x\n+y\n",
            "F a.sh -> c.sh mode 100644 -> 100755\nH 1,1 1,1\n- 1 0 |x\n+ 0 1 |y\n" },
        { "mode and lines", withLines, "F b.sh -> b.sh mode 100755 -> 100644\nH 1,1 1,2\n  1 1 |x\n+ 0 2 |y\n" },
        // Each section is its own file: the modes of one never stand on the next.
        { "between other files", other + madeExecutable + other + moved,
            "F o -> o\nH 1,1 1,1\n- 1 0 |1\n+ 0 1 |2\nF  ->  mode 100644 -> 100755\nF o -> o\nH 1,1 1,1\n- 1 0 |1\n"
            "+ 0 1 |2\nF  ->  mode 100644 -> 100755\n" },
        // The history's excerpts keep a section's lines without its "diff --git", "index", "---" and "+++" lines.
        { "excerpt of a mode change", "old mode 100644\nnew mode 100755\n", "F  ->  mode 100644 -> 100755\n" },
        { "excerpt of a moved mode change", "old mode 100644\nnew mode 100755\nsimilarity index 100%\nrename from a.sh\n"
            "rename to c.sh\n", "F  ->  mode 100644 -> 100755\n" },
        // A file added or deleted gives one mode: nothing changed mode.
        { "an empty file added", "diff --git a/e b/e\nnew file mode 100755\nindex 0000000..e69de29\n", "" },
        { "an empty file deleted", "diff --git a/e b/e\ndeleted file mode 100755\nindex e69de29..0000000\n", "" },
    };
    expectEachParsedAsDescribed(cases);
    const DiffFile file = parseFileDiff(madeExecutable);
    EXPECT_FALSE(file.isEmpty()) << "the file a diff pane shows";
    EXPECT_TRUE(file.changesMode());
    EXPECT_FALSE(file.changesType());
}

TEST(ParseFileDiff, GivesTheFirstFileOrTheEmptyOne)
{
    const std::string two = "--- a/a\n+++ b/a\n@@ -1 +1 @@\n-1\n+2\n--- a/b\n+++ b/b\n@@ -1 +1 @@\n-3\n+4\n";
    DiffFile first = parseFileDiff(two);
    EXPECT_EQ(first.oldPath, "a");
    ASSERT_EQ(first.hunks.size(), 1u);
    EXPECT_EQ(first.hunks[0].lines[0].text, "1");

    EXPECT_TRUE(parseFileDiff("").isEmpty());
    EXPECT_TRUE(parseFileDiff("diff --git a/x b/x\nindex 1..2\n").isEmpty());
    EXPECT_EQ(parseFileDiff("diff --git a/x b/x\nindex 1..2\n"), DiffFile {});
}

TEST(ParseHunkHeader, LeavesTheNumbersItCannotRead)
{
    struct Case {
        std::string_view line;
        int oldStart, oldCount, newStart, newCount;
    };
    const Case cases[] = {
        { "@@ -10,7 +10,8 @@ void f()", 10, 7, 10, 8 },
        { "@@ -5 +5 @@", 5, 1, 5, 1 },
        { "@@", 0, 0, 0, 0 },                        // too short
        { "@@ +1,2 -3,4 @@", 0, 0, 0, 0 },           // no "@@ -"
        { "@@ -3,4 @@", 3, 4, 0, 0 },                 // no " +": the new side stays 0
        { "@@ --3,-4 +-1 @@", -3, -4, -1, 1 },        // negative numbers are numbers
        { "@@ -2147483648,1 +1 @@", 0, 1, 0, 0 },     // one past the range: the read stops there
        { "@@ -1,99999999999 +2 @@", 1, 0, 0, 0 },
        { "xx @@ -1,2 +3,4 @@", 1, 2, 3, 4 },         // the marker may stand anywhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DiffHunk hunk;
        hunk.header = "kept";
        parseHunkHeader(c.line, hunk);
        EXPECT_EQ(hunk.oldStart, c.oldStart);
        EXPECT_EQ(hunk.oldCount, c.oldCount);
        EXPECT_EQ(hunk.newStart, c.newStart);
        EXPECT_EQ(hunk.newCount, c.newCount);
        EXPECT_EQ(hunk.header, "kept");
    }
}

// Cut anywhere, or with bytes flipped at random, a diff still parses into
// hunks whose numbering holds; nothing is read outside the text.
TEST(ParseUnifiedDiff, SurvivesEveryCutAndRandomDamage)
{
    const std::string diff = "diff --git a/a b/a\nindex 1..2 100644\n--- a/a\n+++ b/a\n@@ -1,4 +1,4 @@ ctx\n one\n-two\n"
                             "+TWO\r\n three\n\\ No newline at end of file\n"
                             "diff --git a/b b/b\n--- a/b\n+++ b/b\n@@ -7,2 +7,3 @@\n-x\n-y\n+X\n+Y\n+Z\n";
    for (std::size_t cut = 0; cut <= diff.size(); ++cut) {
        SCOPED_TRACE(cut);
        for (const DiffFile& file : parseUnifiedDiff(std::string_view(diff).substr(0, cut)))
            test::expectConsistentNumbers(file);
    }
    std::mt19937 random(19);
    const char alphabet[] = { '\n', '\r', '@', '-', '+', ' ', '\\', ',', '9', '0', '\xff', 'a', '\t' };
    for (int round = 0; round < 2000; ++round) {
        std::string damaged = diff;
        for (int flips = 0; flips < 6; ++flips)
            damaged[random() % damaged.size()] = alphabet[random() % sizeof alphabet];
        for (const DiffFile& file : parseUnifiedDiff(damaged))
            test::expectConsistentNumbers(file);
    }
}

TEST(ParseUnifiedDiff, HugeHunkHeadersCostOnlyTheLinesPresent)
{
    // A header announcing two billion lines must not reserve for them.
    std::string diff = "--- a/f\n+++ b/f\n@@ -1,2000000000 +1,2000000000 @@\n";
    for (int i = 0; i < 1000; ++i)
        diff += " line\n";
    DiffFile file = parseFileDiff(diff);
    ASSERT_EQ(file.hunks.size(), 1u);
    EXPECT_EQ(file.hunks[0].lines.size(), 1000u);
    EXPECT_EQ(file.hunks[0].lines.back().newLineNo, 1000);
}
