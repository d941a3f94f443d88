// What a diff pane says beside or instead of a diff's rows, case by case.

#include "desktop/kit/diffNotice.h"

#include "diff/preparedDiff.h"

#include <gtest/gtest.h>

namespace {

using vantor::desktop::DiffExtent;
using vantor::desktop::DiffNotice;
using vantor::desktop::ShownDiff;

constexpr std::string_view twoAddedLines = "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -0,0 +1,2 @@\n+a\n+b\n";

// Builds the value a pane would hold: `text` goes through prepareDiff, while the extent is taken
// as given, so a row can pair a short sample with a count of a million lines.
ShownDiff shown(DiffExtent extent, std::string_view text = {}, std::string binaryNotice = {})
{
    ShownDiff diff;
    diff.diff = vantor::diff::prepareDiff(text);
    diff.extent = extent;
    // Each newline counts, headers included: twoAddedLines has two added rows but six lines, hence
    // "Showing the first 6 lines" when it stands for a cut diff.
    diff.shownLines = std::uint64_t(std::ranges::count(text, '\n'));
    diff.binaryNotice = std::move(binaryNotice);
    // Tests the member, since the parameter was moved from just above. Without a notice the flag
    // stays as prepareDiff left it, which is how linkToBinary gets its binary wording from the
    // text alone.
    if (!diff.binaryNotice.empty())
        diff.diff.file.binary = true;
    return diff;
}

// A missing size and a size of zero differ: nullopt means that side has no size to tell, as with
// the old side of an untracked file, while 0 is a real size and gives "The file is empty". The
// last three arguments matter to the rows that read a diff as `cut`.
DiffExtent extent(DiffExtent::Read read, std::optional<std::uint64_t> oldSize, std::optional<std::uint64_t> newSize,
                  bool untracked = false, std::uint64_t bytes = 0, std::uint64_t lines = 0, bool countStopped = false)
{
    DiffExtent made;
    made.read = read;
    made.oldSize = oldSize;
    made.newSize = newSize;
    made.untracked = untracked;
    made.bytes = bytes;
    made.lines = lines;
    made.countStopped = countStopped;
    return made;
}

/** `made`, the staged diff of a move from `source`. */
DiffExtent movedFrom(DiffExtent made, std::string source)
{
    // `made` is a copy, so the call can wrap extent() directly inside a table row.
    made.movedFrom = std::move(source);
    return made;
}

// git's type changes: a link replaced by a file, by a binary file, and a file by a submodule.
constexpr std::string_view linkGone = "diff --git a/p b/p\ndeleted file mode 120000\n--- a/p\n+++ /dev/null\n"
                                      "@@ -1 +0,0 @@\n-target\n\\ No newline at end of file\n";
// The removal and the addition are two sections for one path, and the type change has to be read
// across both. Seven lines of linkGone and seven here make the 14 that the cut case quotes.
const std::string linkToFile = std::string(linkGone)
    + "diff --git a/p b/p\nnew file mode 100644\n--- /dev/null\n+++ b/p\n@@ -0,0 +1,2 @@\n+a\n+b\n";
// The second section has no hunk, only git's sentence, so the one row left to show is the link's
// old target. The notice must therefore stand above rows although the new file is binary.
const std::string linkToBinary = std::string(linkGone)
    + "diff --git a/p b/p\nnew file mode 100755\nBinary files /dev/null and b/p differ\n";
// Mode 160000 marks the submodule side, whose content is a single "Subproject commit" line. Its
// case gives no new size.
constexpr std::string_view fileToSubmodule = "diff --git a/p b/p\ndeleted file mode 100644\n--- a/p\n+++ /dev/null\n"
                                             "@@ -1 +0,0 @@\n-x\ndiff --git a/p b/p\nnew file mode 160000\n"
                                             "--- /dev/null\n+++ b/p\n@@ -0,0 +1 @@\n+Subproject commit 1e8f0a5\n";
// Both modes are regular files, so this is a mode change and not a type change. The text has eight
// lines, the number quoted when it is cut.
constexpr std::string_view modeAndLines = "diff --git a/p b/p\nold mode 100644\nnew mode 100755\n--- a/p\n+++ b/p\n"
                                          "@@ -0,0 +1,2 @@\n+a\n+b\n";

// There is no hunk, so no rows come out of it and the notice has to stand in for them.
constexpr std::string_view modeAlone = "diff --git a/p b/p\nold mode 100644\nnew mode 100755\n";
// The notice takes the old name from the extent and not from this header: the case with the odd
// file name reuses this text, yet expects the name given to movedFrom().
constexpr std::string_view pureMove = "diff --git a/old/f b/f\nsimilarity index 100%\nrename from old/f\nrename to f\n";
// Move and mode change together: the notice names the move first, then the modes, then the
// unchanged content.
constexpr std::string_view moveAndMode = "diff --git a/old/f b/f\nold mode 100755\nnew mode 100644\n"
                                         "similarity index 100%\nrename from old/f\nrename to f\n";

// Runs diffNotice over a table of diffs and compares the lines, their order and both flags. The
// same cut extent appears with and without `requested`: unasked, the notice replaces the rows and
// offers the whole diff; asked for, it sits above the rows and offers nothing more.
TEST(DiffNotice, SaysWhatTheRowsCannot)
{
    // 64 bits wide, so that products such as 2048u * mib, which is 2,147,483,648, are computed
    // without narrowing and read as 2.0 GiB.
    constexpr std::uint64_t mib = 1u << 20;
    struct Case {
        const char* what;
        ShownDiff diff;
        bool requested;
        // Empty when the pane should say nothing, as for a plain tracked diff or a move with
        // edited lines. Otherwise the braces give the lines, then offersWholeDiff, then aboveRows.
        std::optional<DiffNotice> notice;
    };
    // Sizes are rounded to one decimal: 3000 bytes / 1024 = 2.93 gives "2.9 KiB", and 3100 / 1024
    // = 3.03 gives "3.0 KiB". A stopped count turns 64 MiB + 5 bytes into "more than 64.0 MiB". In
    // the name that is not UTF-8, the stray byte \xe9 becomes U+FFFD, and the right-to-left name
    // is wrapped in the isolates U+2068 and U+2069 so that it cannot reorder the words around it.
    const Case cases[] = {
        {"a file too large to diff",
         shown(extent(DiffExtent::skipped, 12, 200 * mib)), false,
         DiffNotice{{"This file is large (200.0 MiB), so its diff is not shown", "12 bytes before, 200.0 MiB after"},
                    true, false}},
        {"an untracked file too large",
         shown(extent(DiffExtent::skipped, std::nullopt, 5 * mib, true)), false,
         DiffNotice{{"This file is large (5.0 MiB), so its diff is not shown", "New file, not yet tracked"}, true, false}},
        {"a diff too long to read",
         shown(extent(DiffExtent::cut, 3000, 3100, false, 12 * 1024, 250'000), twoAddedLines), false,
         DiffNotice{{"This diff is large (12.0 KiB, 250,000 lines)", "2.9 KiB before, 3.0 KiB after"}, true, false}},
        {"a diff whose count git was stopped in",
         shown(extent(DiffExtent::cut, 10, 20, false, 64 * mib + 5, 1'000'001, true), twoAddedLines), false,
         DiffNotice{{"This diff is large (more than 64.0 MiB, 1,000,001 lines)", "10 bytes before, 20 bytes after"},
                    true, false}},
        {"a long diff asked for, cut at the far limit",
         shown(extent(DiffExtent::cut, 10, 20, false, 64 * mib + 5, 1'000'001, true), twoAddedLines), true,
         DiffNotice{{"Showing the first 6 lines of this diff (more than 64.0 MiB, 1,000,001 lines)"}, false, true}},
        {"a binary file",
         shown(extent(DiffExtent::whole, 1024, 2048u * mib), "Binary files a/x and b/x differ\n",
               "Binary files a/x and b/x differ"),
         false, DiffNotice{{"Binary files a/x and b/x differ", "1.0 KiB before, 2.0 GiB after"}, false, false}},
        {"an untracked binary file",
         shown(extent(DiffExtent::whole, std::nullopt, 3, true), "Binary files /dev/null and b/x differ\n",
               "Binary files /dev/null and b/x differ"),
         false, DiffNotice{{"Binary files /dev/null and b/x differ", "New file, not yet tracked", "3 bytes"}, false, false}},
        {"an untracked text file", shown(extent(DiffExtent::whole, std::nullopt, 4, true), twoAddedLines), false,
         DiffNotice{{"New file, not yet tracked"}, false, true}},
        {"an empty untracked file", shown(extent(DiffExtent::whole, std::nullopt, 0, true)), false,
         DiffNotice{{"New file, not yet tracked", "The file is empty"}, false, false}},
        {"a file moved with no line changed", shown(movedFrom(extent(DiffExtent::whole, 4, 4), "old/f"), pureMove), false,
         DiffNotice{{"Moved from old/f", "Its content is unchanged"}, false, false}},
        {"a file moved from a name that is not UTF-8, right to left",
         shown(movedFrom(extent(DiffExtent::whole, 4, 4), "caf\xe9/\xd7\xa9\xd7\x9d"), pureMove), false,
         DiffNotice{{"Moved from \u2068caf\ufffd/\u05e9\u05dd\u2069", "Its content is unchanged"}, false, false}},
        {"a file moved and edited", shown(movedFrom(extent(DiffExtent::whole, 4, 8), "old/f"), twoAddedLines), false,
         std::nullopt},
        {"a link replaced by a file", shown(extent(DiffExtent::whole, 6, 4), linkToFile), false,
         DiffNotice{{"Type changed: symbolic link \u2192 file", "mode 120000 \u2192 100644"}, false, true}},
        {"a link replaced by a binary file: its target's row under git's words",
         shown(extent(DiffExtent::whole, 6, 3), linkToBinary), false,
         DiffNotice{{"Binary file changed", "6 bytes before, 3 bytes after", "Type changed: symbolic link \u2192 executable file",
                     "mode 120000 \u2192 100755"}, false, true}},
        {"a file replaced by a submodule", shown(extent(DiffExtent::whole, 2, std::nullopt), fileToSubmodule), false,
         DiffNotice{{"Type changed: file \u2192 submodule", "mode 100644 \u2192 160000"}, false, true}},
        {"a long type change asked for, cut at the far limit",
         shown(extent(DiffExtent::cut, 6, 4, false, 64 * mib + 5, 1'000'001, true), linkToFile), true,
         DiffNotice{{"Showing the first 14 lines of this diff (more than 64.0 MiB, 1,000,001 lines)",
                     "Type changed: symbolic link \u2192 file", "mode 120000 \u2192 100644"}, false, true}},
        {"a file made executable and edited: the mode above its rows", shown(extent(DiffExtent::whole, 0, 4), modeAndLines),
         false, DiffNotice{{"Mode changed 100644 \u2192 100755"}, false, true}},
        {"a file made executable alone: no rows", shown(extent(DiffExtent::whole, 4, 4), modeAlone), false,
         DiffNotice{{"Mode changed 100644 \u2192 100755", "Its content is unchanged"}, false, false}},
        {"a file moved and no longer executable, no line changed", shown(movedFrom(extent(DiffExtent::whole, 4, 4), "old/f"),
         moveAndMode), false,
         DiffNotice{{"Moved from old/f", "Mode changed 100755 \u2192 100644", "Its content is unchanged"}, false, false}},
        {"a long diff of a file made executable, cut", shown(extent(DiffExtent::cut, 10, 20, false, 64 * mib + 5, 1'000'001,
         true), modeAndLines), true,
         DiffNotice{{"Showing the first 8 lines of this diff (more than 64.0 MiB, 1,000,001 lines)",
                     "Mode changed 100644 \u2192 100755"}, false, true}},
        {"a tracked text diff", shown(extent(DiffExtent::whole, 4, 4), twoAddedLines), false, std::nullopt},
        {"a tracked file without rows", shown(extent(DiffExtent::whole, 4, 4)), false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Adds the case's description to each failure below, which would otherwise give only the
        // line in this loop.
        SCOPED_TRACE(c.what);
        const std::optional<DiffNotice> notice = diffNotice(c.diff, c.requested);
        // A mismatch here ends the whole test, so later cases do not run; it also guards the
        // dereferences below, which need both optionals filled.
        ASSERT_EQ(notice.has_value(), c.notice.has_value());
        // Both are empty at this point, so silence was expected and there is nothing to compare.
        if (!notice)
            continue;
        EXPECT_EQ(notice->lines, c.notice->lines);
        EXPECT_EQ(notice->offersWholeDiff, c.notice->offersWholeDiff);
        EXPECT_EQ(notice->aboveRows, c.notice->aboveRows);
    }
}

// Checks the singular and the step between units: below 1024 the count is exact and has no
// decimal, from 1024 on it has one.
TEST(DiffNotice, SizesReadAsAPersonSaysThem)
{
    using vantor::desktop::byteSizeText;
    EXPECT_EQ(byteSizeText(0), "0 bytes");
    EXPECT_EQ(byteSizeText(1), "1 byte");
    // The last value before the unit changes; one more byte reads "1.0 KiB".
    EXPECT_EQ(byteSizeText(1023), "1023 bytes");
    EXPECT_EQ(byteSizeText(1024), "1.0 KiB");
    EXPECT_EQ(byteSizeText(200u << 20), "200.0 MiB");
    // Widened before the shift, because 2 << 30 does not fit in a signed 32-bit int.
    EXPECT_EQ(byteSizeText(std::uint64_t(2) << 30), "2.0 GiB");
}

} // namespace
