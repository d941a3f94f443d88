/*
 * Feeds hand-written git output to the loader's parsers and compares the records they make, so
 * most tests need neither a repository nor a git run. Line counts go from a numstat listing onto
 * the lists of changes and can be taken off again for the next lists. Patch text goes to the files
 * it names, in one call or through an object that is fed pieces and then finished. The tests at
 * the end use real folders, links and a FIFO, since they ask about the state of the file system.
 */
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "desktop/loader/patchExcerpts.h"

#include "tests/support/fifoWatchdog.h"
#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <tuple>

using namespace vantor::desktop;
using namespace std::string_literals;
using namespace std::string_view_literals;

TEST(Numstat, ReadsNulSeparatedRecords)
{
    // The suffix at the end applies to the whole joined literal and keeps the NULs inside it;
    // without it the string would end at the first one. In the rename record the path field is
    // empty and the old and new names follow as two fields of their own.
    NumstatMap map = parseNumstat("3\t1\tsrc/a.c\0"
                                  "-\t-\tlogo.png\0"
                                  "0\t0\t\0old name\0new\tname\n\0" // a rename: counted under the new path
                                  "7\t7\tsrc/a.c\0"                 // a path listed twice keeps its first counts
                                  "5\tbroken\0"                     // one tab only: skipped
                                  "2\t0\t trailing space \0"s);
    EXPECT_EQ(lookupNumstat(map, "src/a.c"), (LineCounts{3, 1}));
    EXPECT_EQ(lookupNumstat(map, "logo.png"), (LineCounts{0, 0, true})) << "git counts no lines of a binary file";
    EXPECT_TRUE(map.contains("new\tname\n"));
    EXPECT_FALSE(map.contains("old name"));
    EXPECT_EQ(lookupNumstat(map, " trailing space "), (LineCounts{2, 0})); // paths are never trimmed
    // A path without a record gives zero counts, the same as a file counted with no changes.
    EXPECT_EQ(lookupNumstat(map, "absent"), LineCounts{});
    // src/a.c, logo.png, the new name and the name with spaces. The second src/a.c and the broken
    // record add nothing.
    EXPECT_EQ(map.size(), 4u);
}

TEST(LineCounts, EachRecordTakesTheCountsOfItsSideAndPath)
{
    // Each record starts with wrong counts and the binary mark, so a field that applyLineCounts
    // fails to write shows up below.
    auto record = [](std::string path, char status, bool untracked = false, bool conflicted = false) {
        WorkingFileChange change;
        setChangePath(path, change);
        change.status = status;
        change.untracked = untracked;
        change.conflicted = conflicted;
        change.added = 99; // whatever the lists carried before
        change.removed = 99;
        change.binary = true;
        return change;
    };
    WorkingChanges changes;
    changes.staged = {record("m.c", 'M'), record("new.c", 'R'), record("uncounted.c", 'A'), record("logo.png", 'M')};
    changes.unstaged = {record("m.c", 'M'), record("x.c", '!', false, true), record("notes/", 'A', true)};
    WorkingLineCounts counts;
    counts.staged = {{"m.c", {1, 2}}, {"new.c", {3, 0}}, {"logo.png", {0, 0, true}}};
    // "notes/" has counts here although its record is untracked, which shows that the untracked
    // mark wins over the listing.
    counts.unstaged = {{"m.c", {4, 5}}, {"x.c", {6, 7}}, {"notes/", {8, 8}}};

    applyLineCounts(changes, counts);
    // The reference leads into `changes`, so the lists must not grow or shrink while the cases are
    // in use.
    struct Case { const WorkingFileChange& change; int added, removed; bool binary = false; };
    const Case cases[] = {
        {changes.staged[0], 1, 2},   // each side its own listing
        {changes.unstaged[0], 4, 5},
        {changes.staged[1], 3, 0},   // a rename under its new path
        {changes.staged[2], 0, 0},   // a path the listing lacks
        {changes.staged[3], 0, 0, true}, // git counts no lines of a binary file
        {changes.unstaged[1], 6, 7}, // a conflict from the work tree's listing
        {changes.unstaged[2], 0, 0}, // untracked: never counted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.path + " " + c.change.status);
        EXPECT_EQ(c.change.added, c.added);
        EXPECT_EQ(c.change.removed, c.removed);
        EXPECT_EQ(c.change.binary, c.binary);
    }

    // What the lists carry goes back onto the next lists unchanged.
    WorkingChanges next = changes;
    // Empty counts reset the records instead of leaving the numbers they had.
    applyLineCounts(next, {});
    EXPECT_EQ(next.staged[0].added, 0);
    // lineCountsOf is the way back: it collects counts from one pair of lists in the form that
    // applyLineCounts puts onto another.
    applyLineCounts(next, lineCountsOf(changes));
    for (std::size_t i = 0; i < next.staged.size(); ++i)
        EXPECT_EQ(std::tuple(next.staged[i].added, next.staged[i].removed, next.staged[i].binary),
                  std::tuple(changes.staged[i].added, changes.staged[i].removed, changes.staged[i].binary));
    for (std::size_t i = 0; i < next.unstaged.size(); ++i)
        EXPECT_EQ(std::pair(next.unstaged[i].added, next.unstaged[i].removed),
                  std::pair(changes.unstaged[i].added, changes.unstaged[i].removed));
}

TEST(LineCounts, AFileLeftOutAsLargeSaysItsSizeOnItsSideOnly)
{
    WorkingChanges changes;
    WorkingFileChange big;
    setChangePath("big.bin", big);
    big.status = 'M';
    WorkingFileChange untracked = big;
    untracked.untracked = true;
    changes.staged = {big};
    changes.unstaged = {big};
    WorkingLineCounts counts;
    // Five thousand million does not fit in 32 bits, so a size cut down to that width would fail
    // the comparison below. Only the work tree's side names the file, although both lists hold the
    // same path.
    counts.unstagedLarge = {{"big.bin", 5'000'000'000}};
    applyLineCounts(changes, counts);
    EXPECT_FALSE(changes.staged[0].largeSize) << "counted in the index";
    EXPECT_EQ(changes.unstaged[0].largeSize, 5'000'000'000u);

    // Carried onto the next lists until their own counts come, and gone with a count.
    WorkingChanges next = changes;
    // This record has the same path as the big file, so a lookup by path alone would give it the
    // size too.
    next.unstaged.push_back(untracked);
    applyLineCounts(next, lineCountsOf(changes));
    EXPECT_EQ(next.unstaged[0].largeSize, 5'000'000'000u);
    EXPECT_FALSE(next.unstaged[1].largeSize) << "an untracked path is never counted";
    // Once the file is counted, the size carried over has to go: a record shows a count or a size,
    // not the old size beside a new count.
    counts.unstagedLarge.clear();
    counts.unstaged = {{"big.bin", {1, 1}}};
    applyLineCounts(next, counts);
    EXPECT_FALSE(next.unstaged[0].largeSize);
}

TEST(ChangePath, SplitsDirectoryAndName)
{
    struct Case { std::string_view path, directory, fileName; };
    // The cut comes after the last slash that is not the path's final character: "docs/img/" gives
    // "docs/" and "img/", and "build/" has no such slash and stays whole.
    const Case cases[] = {
        {"src/app/main.cpp", "src/app/", "main.cpp"},
        {"README", "", "README"},
        {"build/", "", "build/"},      // an untracked folder keeps its slash on the name
        {"docs/img/", "docs/", "img/"},
        {"/", "", "/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WorkingFileChange change;
        setChangePath(c.path, change);
        EXPECT_EQ(change.path, c.path);
        EXPECT_EQ(change.directory, c.directory);
        EXPECT_EQ(change.fileName, c.fileName);
    }
}

TEST(DirChildren, ListsDirectChildrenOnceAndSortsFoldersFirst)
{
    std::vector<DirEntry> entries;
    // Kept across both calls, so a folder found by the first listing is not entered again by the
    // second.
    boost::unordered_flat_set<std::string> seen;
    // "src/lib/x.c" is cut to "src/lib/", and y.c then adds nothing new. "srcx/b.c" does not start
    // with the prefix, and "src/" has nothing left after it.
    collectDirChildren("src/a.c\0src/lib/x.c\0src/lib/y.c\0srcx/b.c\0src/\0"s, "src/", false, false, entries, seen);
    collectDirChildren("src/lib/z.c\0src/new/n.c"s, "src/", false, true, entries, seen); // last entry without NUL
    // The entries come in the order they were found; sorting is a step of its own.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path, "src/a.c");
    EXPECT_EQ(entries[1].path, "src/lib/");
    EXPECT_FALSE(entries[1].untracked); // the first listing that reached it decides
    EXPECT_EQ(entries[2].path, "src/new/");
    EXPECT_TRUE(entries[2].untracked);

    std::vector<DirEntry> names;
    // The names differ in case on purpose: by plain bytes "Zeta/" would come before "api/" and
    // "Readme.md" before "alpha.txt".
    for (std::string name : {"\xc3\x89t\xc3\xa9.txt", "zeta.txt", "Readme.md", "api/", "Zeta/", "alpha.txt"})
        names.push_back({name, name, name.ends_with('/'), false, false});
    sortDirEntries(names);
    std::vector<std::string> order;
    for (const DirEntry& entry : names)
        order.push_back(entry.name);
    // Bytes of non-ASCII names count as themselves (unsigned): after every ASCII letter.
    EXPECT_EQ(order, (std::vector<std::string>{"api/", "Zeta/", "alpha.txt", "Readme.md", "zeta.txt",
                                               "\xc3\x89t\xc3\xa9.txt"}));
}

TEST(StashSubjects, SplitBranchAndMessage)
{
    struct Case { std::string_view subject, branch, message; };
    // The branch ends at the first ": ", so a message may contain another one. A subject that does
    // not have the whole form is kept as the message, with an empty branch.
    const Case cases[] = {
        {"WIP on main: 1a2b3c4 Fix", "main", "1a2b3c4 Fix"},
        {"On feature: save", "feature", "save"},
        {"On feature: a: b", "feature", "a: b"},
        {"autostash", "", "autostash"},
        {"On x", "", "On x"},
        {"WIP on ", "", "WIP on "},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        auto [branch, message] = parseStashSubject(c.subject);
        EXPECT_EQ(branch, c.branch);
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(makeStashRef(12), "stash@{12}");
}

TEST(StashList, NumbersComeFromGitsOwnSelectors)
{
    // The literals are broken after \x1f because a hex escape takes all the hex digits that
    // follow: "\x1faaa" would be one number. The fields are selector, id, date and subject. An
    // empty subject still makes an entry; a line without the fields makes none.
    const std::string output = "stash@{0}\x1f" "aaa\x1f" "2024-05-01T12:34:56+02:00\x1f\n"
                               "not a stash line\n"
                               "stash@{2}\x1f" "ccc\x1f" "2024-05-01T12:00:00+02:00\x1fOn main: kept\n";
    std::vector<StashEntry> entries = parseStashList(output);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].index, 0);
    EXPECT_EQ(entries[0].message, "");
    // The second entry kept has the number 2 from its selector. Numbering by position would say 1
    // and so name another stash.
    EXPECT_EQ(entries[1].index, 2); // never renumbered by position
    EXPECT_EQ(entries[1].ref, "stash@{2}");
    EXPECT_EQ(entries[1].branch, "main");
    EXPECT_EQ(entries[1].hash, "ccc");
    // The braces must hold a plain number and be closed; what stands in front may be the short or
    // the full name of the ref.
    for (std::string_view bad : {"stash@{x}", "stash@{}", "stash@{-1}", "stash", "stash@{1"})
        EXPECT_FALSE(parseStashSelector(bad).has_value()) << bad;
    EXPECT_EQ(parseStashSelector("refs/stash@{7}"), 7);
}


TEST(LoaderHelpers, ParseStatusBranchHeaderNamesTheBranchHeadIsOn)
{
    // The upstream after "..." and the ahead and behind counts are cut off. A branch without
    // commits is named by the last word of its line, a detached HEAD gives "HEAD", and a line
    // without "## " gives no value.
    const struct {
        std::string_view header;
        std::optional<std::string> branch;
    } cases[] = {
        { "## main", "main" },
        { "## main...origin/main", "main" },
        { "## feature/x...origin/feature/x [ahead 1, behind 2]", "feature/x" },
        { "## No commits yet on trunk", "trunk" },
        { "## Initial commit on trunk", "trunk" },
        { "## HEAD (no branch)", "HEAD" },
        { " M README.md", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseStatusBranchHeader(c.header), c.branch) << c.header;
}

TEST(StatusEntries, ReadPorcelainZ)
{
    // With -z a rename puts the new path first and the old one in a field of its own. If that
    // field were not consumed with its record, "old name" would be read as the next entry.
    auto entries = parseStatusEntries("R  new name\0old name\0?? dir/\0UU both\0 M\0 D gone\0"s);
    ASSERT_EQ(entries.size(), 4u); // " M" has no path
    EXPECT_EQ(entries[0].x, 'R');
    EXPECT_EQ(entries[0].path, "new name");
    EXPECT_EQ(entries[0].origPath, "old name");
    EXPECT_EQ(entries[1].path, "dir/");
    EXPECT_TRUE(isUnmerged(entries[2].x, entries[2].y));
    EXPECT_EQ(entries[3].y, 'D');
    EXPECT_EQ(entries[3].origPath, "");
}

TEST(NameStatus, ReadsRenamesAndCopies)
{
    // Here the old path comes before the new one, the reverse of the status output above. Renames
    // and copies take two paths and other letters one; a wrong number would shift the records
    // after it. The line end in front of the first record is skipped.
    auto entries = parseNameStatus("\nM\0a.c\0R100\0old\0new\0C75\0src\0copy\0T\0link\0"s);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].status, "M");
    EXPECT_EQ(entries[1].oldPath, "old");
    EXPECT_EQ(entries[1].path, "new");
    EXPECT_EQ(entries[2].path, "copy");
    EXPECT_EQ(entries[3].path, "link");
}

TEST(RawChanges, ReadModesIdsAndPaths)
{
    const std::string a(40, 'a'), b(40, 'b'), zero(40, '0');
    // A plain record has two modes, two ids, a status and a path, or two paths for a rename. The
    // combined record starts with two colons and has three modes and ids; it is dropped together
    // with its path, so that "sub" after it is still found.
    auto changes = parseRawChanges("\n:100644 100644 "s + a + " " + b + " M\0src/a c\0"s
                                   + ":000000 100644 " + zero + " " + b + " A\0new\0"s
                                   + ":100644 100755 " + a + " " + a + " R100\0old name\0new name\0"s
                                   + "::100644 100644 100644 " + a + " " + a + " " + b + " MM\0merged\0"s // combined: skipped
                                   + ":160000 160000 " + a + " " + b + " M\0sub\0"s
                                   + ":100644 100644 " + a + " " + b + " M\0"s); // no path: the end
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].oldId, a);
    EXPECT_EQ(changes[0].newId, b);
    EXPECT_EQ(changes[0].path, "src/a c");
    EXPECT_EQ(changes[1].oldMode, "000000");
    // An id of zeros is how git says that there is no object on that side, here because the file
    // is new.
    EXPECT_FALSE(namesObject(changes[1].oldId));
    EXPECT_TRUE(namesObject(changes[1].newId));
    EXPECT_EQ(changes[2].status, "R100");
    EXPECT_EQ(changes[2].oldPath, "old name");
    EXPECT_EQ(changes[2].path, "new name");
    EXPECT_EQ(changes[3].path, "sub");

    // Files, executable files and links have their content in a blob. A submodule (160000) names a
    // commit and a folder (040000) a tree. "10064" is one digit short and matches nothing.
    struct Case { std::string_view mode; bool blob; };
    for (const Case& c : {Case{"100644", true}, Case{"100755", true}, Case{"120000", true}, Case{"160000", false},
                          Case{"040000", false}, Case{"000000", false}, Case{"10064", false}})
        EXPECT_EQ(isBlobMode(c.mode), c.blob) << c.mode;
}

namespace {

// Sets the paths alone; modes, ids and status keep their defaults, since the tests below compare
// nothing but paths.
RawChange rawChangeOf(std::string path, std::string oldPath = {})
{
    RawChange change;
    change.path = std::move(path);
    change.oldPath = std::move(oldPath);
    return change;
}

} // namespace

TEST(PathsLeftOut, FewAreExcludedLiterallyAfterTheSeparator)
{
    const std::vector<std::string> diff = {"diff", "--numstat", "-z"};
    // Names that git would read as something else: "*.txt" as a pattern for many files, "-n" as an
    // option, ":(top)x" as a path with a prefix of its own. Excluded literally, each stands for
    // one file.
    const std::vector<RawChange> changes = {rawChangeOf("*.txt"), rawChangeOf("-n"), rawChangeOf(":(top)x"), rawChangeOf("kept")};
    EXPECT_EQ(runsLeavingOut(diff, changes, {}), std::vector<std::vector<std::string>>{diff}) << "nothing to leave out: the run as it was";
    // The switch comes before the command because it is an option of git itself. It makes sure
    // that the ":(exclude,literal)" prefixes are understood and not taken as part of a file name.
    EXPECT_EQ(runsLeavingOut(diff, changes, {"*.txt", "-n", ":(top)x"}),
              (std::vector<std::vector<std::string>>{{"--no-literal-pathspecs", "diff", "--numstat", "-z", "--",
                                                      ":(exclude,literal)*.txt", ":(exclude,literal)-n",
                                                      ":(exclude,literal):(top)x"}}));
    // These arguments already end in "--", so none is added, and the switch goes in front of the
    // options that were there.
    const std::vector<std::string> show = {"-c", "core.quotePath=false", "show", "--end-of-options", "HEAD", "--"};
    EXPECT_EQ(runsLeavingOut(show, {rawChangeOf("big")}, {"big"}),
              (std::vector<std::vector<std::string>>{{"--no-literal-pathspecs", "-c", "core.quotePath=false", "show",
                                                      "--end-of-options", "HEAD", "--", ":(exclude,literal)big"}}));
}

// Exclusions past what one command line holds: the paths to read are named
// instead, in runs that each hold what fits, a rename's two paths together.
TEST(PathsLeftOut, ManyLeaveTheOthersNamedInPiecesThatFit)
{
    // Long paths make the exclusions outgrow one command line: 667 of them at more than 200 bytes
    // each come to over 130,000 bytes.
    const std::string folder(200, 'd');
    std::vector<RawChange> changes;
    std::vector<std::string> leftOut;
    std::vector<std::string> read;
    for (int i = 0; i < 2000; ++i) {
        const std::string path = folder + "/" + std::to_string(i);
        // The numbers go in turn to a path left out, a rename to read and a plain path to read.
        // `read` collects the expected names in the order of the changes, with a rename's source
        // right after its path.
        if (i % 3 == 0) {
            changes.push_back(rawChangeOf(path));
            leftOut.push_back(path);
        } else if (i % 3 == 1) {
            changes.push_back(rawChangeOf(path, path + " from"));
            read.insert(read.end(), {path, path + " from"});
        } else {
            changes.push_back(rawChangeOf(path));
            read.push_back(path);
        }
    }
    changes.push_back(rawChangeOf("renamed", leftOut.front())); // its source left out: left out
    const std::vector<std::string> args = {"diff-files", "--numstat", "-z"};
    const auto runs = runsLeavingOut(args, changes, leftOut);
    ASSERT_GT(runs.size(), 1u);
    std::vector<std::string> named;
    for (const auto& run : runs) {
        // At least one path must follow the "--": a run without any would read the whole tree,
        // left-out files included.
        ASSERT_GT(run.size(), args.size() + 1);
        EXPECT_TRUE(std::equal(args.begin(), args.end(), run.begin())) << "no exclusion, no switch of the pathspecs";
        EXPECT_EQ(run[args.size()], "--");
        std::size_t bytes = 0;
        for (auto path = run.begin() + std::ptrdiff_t(args.size() + 1); path != run.end(); ++path) {
            // An argument costs its bytes, the NUL after it and a pointer in the argument list, so
            // a path of 204 bytes takes 213 with 8-byte pointers.
            bytes += path->size() + 1 + sizeof(char*);
            named.push_back(*path);
            if (path->ends_with(" from")) {
                EXPECT_EQ(*(path - 1) + " from", *path) << "a rename's source beside its path";
            }
        }
        EXPECT_LE(bytes, pathspecBytesPerRun);
    }
    // Joined together, the runs name each expected path once and in the order of the changes;
    // "renamed" is missing because its source is left out.
    EXPECT_EQ(named, read);
    // An empty list of runs is not the same as a run without paths, which would read everything.
    EXPECT_TRUE(runsLeavingOut(args, {rawChangeOf(leftOut[0]), rawChangeOf(leftOut[1])}, leftOut).empty())
        << "everything left out: nothing to run";
}

TEST(QuoteCStyle, QuotesLikeGitsDiffHeaders)
{
    struct Case { std::string_view path, quoted; };
    // A name is quoted when it holds a quote, a backslash or a control byte; a space is no reason.
    // Bytes with a short escape use it, such as \a for 07, and others get three octal digits: 7F
    // becomes \177.
    const Case cases[] = {
        {"b/plain name.txt", "b/plain name.txt"},
        {"b/q\"uote", "\"b/q\\\"uote\""},
        {"b/back\\slash", "\"b/back\\\\slash\""},
        {"b/new\nline\ttab", "\"b/new\\nline\\ttab\""},
        {"b/bell\x07\x7f", "\"b/bell\\a\\177\""},
        {"b/caf\xc3\xa9", "b/caf\xc3\xa9"}, // with core.quotePath off, bytes >= 0x80 stay
    };
    for (const Case& c : cases)
        EXPECT_EQ(quoteCStyle(c.path), c.quoted) << c.path;
}

TEST(PatchExcerpts, SectionsGoToTheFileTheyName)
{
    std::vector<FileChange> files(3);
    // The position in `paths` is the position in `files`. The header for "p b/q" also ends in "
    // b/q" and so would fit "q" as well.
    const std::vector<std::string> paths = {"q", "p b/q", "say \"hi\""};
    std::string patch = "stray line before any section\n"
                        "diff --git a/p b/q b/p b/q\n" // the longest path that fits wins
                        "index 1..2 100644\n--- a/p b/q\n+++ b/p b/q\n@@ -1 +1 @@\n-x\n+y\n"
                        "diff --git \"a/say \\\"hi\\\"\" \"b/say \\\"hi\\\"\"\n"
                        "@@ -1 +1 @@\n--- removed line starting with two dashes\n+++ added one\n"
                        "diff --git a/q b/q\ndeleted file mode 100644\n@@ -1 +0,0 @@\n-gone\n"
                        "diff --git a/q b/q\nnew file mode 120000\n@@ -0,0 +1 @@\n+target\n"
                        "diff --git a/unknown b/unknown\n@@ -1 +1 @@\n-nobody's\n";
    attachPatchExcerpts(patch, files, paths);
    // Both sections of "q" are joined in the order they came. The section for a path that is not
    // listed is dropped, and so are the lines before a hunk that say nothing about the mode or a
    // rename.
    EXPECT_EQ(files[0].patch, "deleted file mode 100644\n@@ -1 +0,0 @@\n-gone\nnew file mode 120000\n@@ -0,0 +1 @@\n+target\n");
    EXPECT_EQ(files[1].patch, "@@ -1 +1 @@\n-x\n+y\n");
    // After a hunk line, "---" and "+++" are content: a removed line "-- removed" is printed with
    // one more dash in front.
    EXPECT_EQ(files[2].patch, "@@ -1 +1 @@\n--- removed line starting with two dashes\n+++ added one\n");

    std::vector<FileChange> capped(1);
    std::string longPatch = "diff --git a/f b/f\n@@ -1,50 +1,50 @@\n";
    for (int i = 0; i < 50; ++i)
        longPatch += "+line\n";
    attachPatchExcerpts(longPatch, capped, {"f"});
    // The hunk line is the first of the 40, so 39 of the 50 added lines remain.
    EXPECT_EQ(std::count(capped[0].patch.begin(), capped[0].patch.end(), '\n'), 40);
}

// git's patch arrives in pieces cut anywhere: a line cut in two is one line.
TEST(PatchExcerpts, PiecesOfAnySizeGiveTheSameExcerpts)
{
    const std::vector<std::string> paths = {"a.txt", "b.txt"};
    const std::string patch = "diff --git a/a.txt b/a.txt\nindex 1..2 100644\n--- a/a.txt\n+++ b/a.txt\n"
                              "@@ -1,2 +1,2 @@\n-one\r\n+ONE\n two\n"
                              "diff --git a/b.txt b/b.txt\n@@ -0,0 +1 @@\n+last line, no line end";
    std::vector<FileChange> whole(2);
    attachPatchExcerpts(patch, whole, paths);
    // The last line has no line end, so it is complete only when finish() is called; the excerpt
    // gets a line end all the same.
    ASSERT_EQ(whole[1].patch, "@@ -0,0 +1 @@\n+last line, no line end\n");
    // Pieces of one byte put a cut at every place, between \r and \n and inside "diff --git" too.
    // The larger sizes give pieces that hold the end of one line and the start of the next.
    for (std::size_t size = 1; size <= 7; ++size) {
        SCOPED_TRACE(size);
        std::vector<FileChange> pieces(2);
        // The object writes into `pieces`, which must outlive it, and the excerpts are complete
        // after finish().
        PatchExcerpts excerpts(pieces, paths);
        for (std::size_t at = 0; at < patch.size(); at += size)
            excerpts.feed(std::string_view(patch).substr(at, size));
        excerpts.finish();
        EXPECT_EQ(pieces[0].patch, whole[0].patch);
        EXPECT_EQ(pieces[1].patch, whole[1].patch);
    }
}

TEST(PatchExcerpts, TheBudgetKeepsWholeLinesInOrderAndNothingAfter)
{
    const std::vector<std::string> paths = {"a", "b"};
    const std::string patch = "diff --git a/a b/a\n@@ -0,0 +1,3 @@\n+1\n+a line too long for what is left\n+3\n"
                              "diff --git a/b b/b\n@@ -0,0 +1 @@\n+b\n";
    // The budget is shared by the files. With 3 lines it goes to the hunk line, "+1" and the long
    // line. With 22 bytes the hunk line takes 16 with its line end and "+1" takes 3; the long line
    // does not fit the 3 left, and after that nothing is kept, not even in the next file.
    struct Case { std::uint64_t bytes, lines; std::string a, b; };
    const Case cases[] = {
        {PatchExcerpts::unlimited, 3, "@@ -0,0 +1,3 @@\n+1\n+a line too long for what is left\n", ""},
        {22, PatchExcerpts::unlimited, "@@ -0,0 +1,3 @@\n+1\n", ""}, // "+3" would fit, but comes after
        {0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        std::vector<FileChange> files(2);
        PatchExcerpts excerpts(files, paths, c.bytes, c.lines);
        excerpts.feed(patch);
        excerpts.finish();
        EXPECT_EQ(files[0].patch, c.a);
        EXPECT_EQ(files[1].patch, c.b);
    }

    // A line longer than anything kept is not held whole, and the next section is still found.
    std::vector<FileChange> files(2);
    PatchExcerpts excerpts(files, paths, 1024, PatchExcerpts::unlimited);
    excerpts.feed("diff --git a/a b/a\n@@ -1,41 +1,41 @@\n");
    // Starts at 1 because the hunk line already counts: together they fill the file's lines
    // exactly, so the line begun next is past the limit.
    for (int i = 1; i < PatchExcerpts::linesPerFile; ++i)
        excerpts.feed("+\n");
    excerpts.feed("+");
    for (int i = 0; i < 1024; ++i)
        excerpts.feed(std::string(1024, 'x')); // past the file's lines: dropped, budget untouched
    // The line end closes the dropped line of more than a megabyte, so the header is again seen at
    // the start of a line. The 1024 bytes still have room for "b", which they would not have if
    // the dropped text had been charged to them.
    excerpts.feed("\ndiff --git a/b b/b\n@@ -0,0 +1 @@\n+b\n");
    excerpts.finish();
    EXPECT_EQ(std::ranges::count(files[0].patch, '\n'), PatchExcerpts::linesPerFile);
    EXPECT_EQ(files[1].patch, "@@ -0,0 +1 @@\n+b\n");
}

// A file replaced by a link: the file's removed lines fill the first section's
// excerpt, and the link's target still shows in the second, as the file's
// counts count it.
TEST(PatchExcerpts, EachSectionOfATypeChangeKeepsItsFirstLines)
{
    std::vector<FileChange> files(1);
    std::string patch = "diff --git a/f b/f\ndeleted file mode 100644\nindex 1..0\n--- a/f\n+++ /dev/null\n@@ -1,60 +0,0 @@\n";
    for (int i = 0; i < 60; ++i)
        patch += "-old\n";
    patch += "diff --git a/f b/f\nnew file mode 120000\nindex 0..2\n--- /dev/null\n+++ b/f\n@@ -0,0 +1 @@\n+target\n";
    attachPatchExcerpts(patch, files, {"f"});
    std::string expected = "deleted file mode 100644\n@@ -1,60 +0,0 @@\n";
    // Starts at 2 because the mode line and the hunk line count too: 38 of the 60 removed lines
    // stay. The second section begins its own count, or "+target" would be lost.
    for (int i = 2; i < PatchExcerpts::linesPerFile; ++i)
        expected += "-old\n";
    expected += "new file mode 120000\n@@ -0,0 +1 @@\n+target\n";
    EXPECT_EQ(files[0].patch, expected);
}

// A line within a file's first lines that is too long to hold is a line that
// does not fit: the excerpts keep nothing after it, so none shows a hole.
TEST(PatchExcerpts, ALineTooLongToHoldEndsTheKeepingLikeAnyLineThatDoesNotFit)
{
    const std::vector<std::string> paths = {"a", "b"};
    std::vector<FileChange> files(2);
    PatchExcerpts excerpts(files, paths, 1024, PatchExcerpts::unlimited);
    // The long line is the third of its file, well within the file's lines, unlike the dropped
    // line in the budget test above. So it ends the keeping for "+3" and for "b", though both are
    // short enough to fit.
    excerpts.feed("diff --git a/a b/a\n@@ -0,0 +1,3 @@\n+1\n+" + std::string(100 * 1024, 'x') + "\n+3\n"
                  "diff --git a/b b/b\n@@ -0,0 +1 @@\n+b\n");
    excerpts.finish();
    EXPECT_EQ(files[0].patch, "@@ -0,0 +1,3 @@\n+1\n");
    EXPECT_EQ(files[1].patch, "");
}

TEST(GitVersion, TextAfterThePrefix)
{
    // The version runs up to the first white space, so a remark in brackets and the line end fall
    // away. A prefix with nothing behind it gives an empty version; without the prefix there is no
    // value at all.
    EXPECT_EQ(parseGitVersion("git version 2.39.5\n"), "2.39.5");
    EXPECT_EQ(parseGitVersion("git version 2.45.1.windows.1 (extra)\r\n"), "2.45.1.windows.1");
    EXPECT_EQ(parseGitVersion("git version \n"), "");
    EXPECT_FALSE(parseGitVersion("usage: git").has_value());
}

TEST(RefMapLines, PeeledCommitsOnly)
{
    const std::string commit = "0123456789abcdef0123456789abcdef01234567";
    const std::string other = "1111111111111111111111111111111111111111";
    // A line holds an id, its type, the id and type a tag leads to or two dashes, and the ref. v1
    // is filed under the commit it points at, not under the id of the tag object. The tag leading
    // to another tag, the ref on a tree, origin/HEAD and the line of four fields leave no names.
    std::string output = commit + " commit - - refs/heads/main\n"
                         + other + " tag " + commit + " commit refs/tags/v1\n"
                         + other + " tag " + other + " tag refs/tags/nested\n"
                         + other + " tree - - refs/tags/tree\n"
                         + commit + " commit - - refs/remotes/origin/HEAD\n"
                         + commit + " commit - -\n" // four fields
                         + other + " commit - - refs/stash\n";
    RefMap refs = parseRefMap(output);
    ASSERT_EQ(refs.size(), 2u);
    // at() throws when the key is missing, so a commit that was not entered fails the test here
    // instead of giving an empty record.
    const CommitRefs& names = refs.at(*parsePartialSHA1(commit));
    EXPECT_EQ(names.branches, std::vector<std::string>{"main"});
    EXPECT_EQ(names.tags, std::vector<std::string>{"v1"});
    EXPECT_TRUE(names.remoteBranches.empty());
    EXPECT_TRUE(refs.at(*parsePartialSHA1(other)).tags.empty());
}

TEST(ConflictMarkerSize, ReadAsGitsMergeReadsTheAttribute)
{
    struct Case {
        std::string_view output;
        int size;
    };
    // The fields are path, attribute and value. Some literals are broken after \0 because an octal
    // escape takes the digits that follow: "\010" would be a single byte. A value that is not a
    // positive int gives 7, the size git uses by default.
    const Case cases[] = {
        {"a.md\0conflict-marker-size\0" "10\0"sv, 10},
        {"a.md\0conflict-marker-size\0unspecified\0"sv, 7},
        {"a.md\0conflict-marker-size\0set\0"sv, 7},
        {"a.md\0conflict-marker-size\0unset\0"sv, 7},
        {"a.md\0conflict-marker-size\0" "0\0"sv, 7},
        {"a.md\0conflict-marker-size\0-3\0"sv, 7},
        {"a.md\0conflict-marker-size\0" "12abc\0"sv, 12}, // digits first: what follows them is ignored
        {"a.md\0conflict-marker-size\0 +9\0"sv, 9},
        {"a.md\0conflict-marker-size\0" "99999999999999\0"sv, 7}, // no int
        {""sv, 7},                                                       // git said nothing
    };
    for (const Case& c : cases) {
        // Prints the NULs as escapes, so the trace shows the whole input.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.output)));
        EXPECT_EQ(parseConflictMarkerSize(c.output), c.size);
    }
}

TEST(SequencerMarkers, FirstMarkerDecides)
{
    vantor::testing::GitSandbox sandbox;
    auto gitDir = sandbox.path("git");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the next check.
    auto touch = [&](const char* name) { std::ofstream(gitDir / name) << "x"; };
    std::filesystem::create_directories(gitDir);
    EXPECT_FALSE(detectSequencerState(gitDir).has_value());
    std::filesystem::create_directories(gitDir / "sequencer");
    // Comments and blank lines are passed over and the first command decides: "revert" wins
    // although a "pick" follows.
    std::ofstream(gitDir / "sequencer" / "todo") << "# comment\n\nrevert abc subject\npick def\n";
    EXPECT_EQ(detectSequencerState(gitDir), SequencerState::revert);
    // The markers pile up, none is removed, so each check shows that the newest outranks those
    // before it: a rebase over a merge, a merge over a squash, a squash over the sequencer's list.
    // Adding them in another order would prove less.
    touch("SQUASH_MSG");
    EXPECT_EQ(detectSequencerState(gitDir), SequencerState::squashMerge);
    touch("MERGE_HEAD");
    EXPECT_EQ(detectSequencerState(gitDir), SequencerState::merge);
    std::filesystem::create_directories(gitDir / "rebase-merge");
    EXPECT_EQ(detectSequencerState(gitDir), SequencerState::rebase);
}

// The to-do list of a stopped cherry-pick or revert is read only as a regular
// file: a FIFO in its place would hold the loading worker for ever.
TEST(SequencerMarkers, ATodoListThatIsAFifoIsNeverWaitedOn)
{
    vantor::testing::GitSandbox sandbox;
    const auto gitDir = sandbox.path("git");
    std::filesystem::create_directories(gitDir / "sequencer");
    // Nothing opens the other end, so a plain open for reading would block here.
    ASSERT_EQ(::mkfifo((gitDir / "sequencer" / "todo").c_str(), 0600), 0);
    vantor::testing::FifoWatchdog watchdog(gitDir / "sequencer" / "todo"); // lets a waiting reader go after 10 s
    // A list that is not read names no command, so there is no state to report.
    EXPECT_FALSE(detectSequencerState(gitDir).has_value());
    EXPECT_FALSE(watchdog.fired()) << "the reader waited for a writer";
}

TEST(WorkTreeConfinement, OnlyPathsInsideTheTree)
{
    vantor::testing::GitSandbox sandbox;
    auto tree = sandbox.path("tree");
    std::filesystem::create_directories(tree / "sub");
    std::filesystem::create_symlink("sub", tree / "inner-link");
    // Relative links are resolved from the folder they lie in, so this one leads to the parent of
    // the tree.
    std::filesystem::create_symlink("..", tree / "outer-link");
    EXPECT_EQ(confineToWorkTree(tree, "sub/file.txt"), tree / "sub/file.txt");
    // The link stays in the returned path as written; following it serves to check where it leads.
    // A path that does not exist yet is accepted as well, as the next line shows.
    EXPECT_EQ(confineToWorkTree(tree, "inner-link/file.txt"), tree / "inner-link/file.txt");
    EXPECT_EQ(confineToWorkTree(tree, "not yet/there.txt"), tree / "not yet/there.txt");
    // The ways out: up from the start, up after going down, an absolute path, which would replace
    // the tree when joined to it, and a link that leads outside. The empty path names no file in
    // the tree and is refused too.
    for (std::string_view escape : {"../x", "sub/../../x", "/etc/passwd", "outer-link/x", ""})
        EXPECT_FALSE(confineToWorkTree(tree, escape).has_value()) << escape;
}
