// The texts of the stashes page's rows and info line, case by case.

#include "desktop/stashes/stashesPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using namespace vantor::desktop;

TEST(StashTexts, RowAndInfoLineLeaveOutWhatTheStashLacks)
{
    struct Case {
        const char* name;
        StashEntry entry;
        std::string row, info;
    };
    const Case cases[] = {
        { "everything", { 0, "stash@{0}", "fix login", "main", "", "2024-05-01T12:34:56+02:00" },
            "stash@{0}  \u00b7  main  \u00b7  fix login", "stash@{0}  on main  \u00b7  2024-05-01" },
        // A subject of neither shape: no branch, the whole subject is the message.
        { "no branch", { 1, "stash@{1}", "odd subject", "", "", "2024-05-01T12:34:56+02:00" },
            "stash@{1}  \u00b7  odd subject", "stash@{1}  \u00b7  2024-05-01" },
        { "no message, no date", { 2, "stash@{2}", "", "feature/x", "", "" }, "stash@{2}  \u00b7  feature/x",
            "stash@{2}  on feature/x" },
        { "nothing but the ref", { 3, "stash@{3}", "", "", "", "" }, "stash@{3}", "stash@{3}" },
        { "a date without a time is shown whole", { 4, "stash@{4}", "m", "main", "", "2024-05-01" },
            "stash@{4}  \u00b7  main  \u00b7  m", "stash@{4}  on main  \u00b7  2024-05-01" },
        // Isolated: the Hebrew branch never takes the date or the separators beside it along.
        { "a branch named in Hebrew", { 5, "stash@{5}", "wip", "תיקון", "", "2024-05-01" },
            "stash@{5}  \u00b7  \u2068תיקון\u2069  \u00b7  wip", "stash@{5}  on \u2068תיקון\u2069  \u00b7  2024-05-01" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stashRowText(c.entry), c.row);
        EXPECT_EQ(stashInfoText(c.entry), c.info);
    }
}

TEST(StashTexts, FileRowsShowCountsOnlyWhenGitCountedLines)
{
    struct Case {
        char status;
        const char* path;
        int added, removed;
        std::string row;
        std::size_t paletteEntry;
        bool binary = false;
        std::optional<std::uint64_t> largeSize = {};
    };
    const Case cases[] = {
        { 'M', "docs/guide.md", 12, 3, "M  docs/guide.md   +12 \u22123", 19 },
        { 'D', "old.txt", 0, 4, "D  old.txt   +0 \u22124", 17 }, // only removed lines still show +0
        { 'A', "image.png", 0, 0, "A  image.png   binary", 18, true }, // git counts no lines: it says so
        { 'R', "new/name.c", 1, 1, "R  new/name.c   +1 \u22121", 15 },
        { 'C', "copy.c", 0, 0, "C  copy.c", 15 },
        { 'T', "link", 0, 0, "T  link", 13 },
        { 'M', "מסמך.txt", 1, 0, "M  \u2068מסמך.txt\u2069   +1 \u22120", 19 }, // the counts stay after the name
        // Too large for its lines to be read: its size in place of counts.
        { 'M', "video.raw", 0, 0, "M  video.raw   large (2.0 GiB)", 19, false, std::uint64_t(2) << 30 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WorkingFileChange file;
        file.status = c.status;
        file.path = c.path;
        file.added = c.added;
        file.removed = c.removed;
        file.binary = c.binary;
        file.largeSize = c.largeSize;
        EXPECT_EQ(stashFileRowText(file), c.row);
        EXPECT_EQ(stashStatusPaletteEntry(c.status), c.paletteEntry);
    }
}
