/*
 * Checks what the loader reports about a working tree: the staged and unstaged lists, their line
 * counts, the diff behind a row, folder listings and the errors. Each test puts a sandbox folder
 * into a known state and compares the answers with fixed values or with git's own output. The
 * fixture's changes() runs the list query, then the count query, and merges the two, while
 * findChange() and statusOf() pick one path out of the result. linesOfDiff() and countsIn() bring
 * a unified diff and a numstat record to the same "added, tab, removed" text, so that a row can be
 * held against its diff.
 */
#include "tests/desktop/loader/loaderTestSupport.h"

#include "desktop/loader/gitRepoLoaderDiffOptions.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/scopedEnvironment.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

class WorkTreeTest : public LoaderTest {
protected:
    /** The lists with their line counts, as the changes page ends up showing them. */
    WorkingChanges changes(const std::filesystem::path& repo)
    {
        auto result = run(loader.loadWorkingChanges(repo));
        // Throws because a function that returns a value cannot use ASSERT; the exception ends the
        // test with git's error in its message.
        if (!result)
            throw std::runtime_error("loadWorkingChanges failed: " + result.error().message());
        auto counts = run(loader.loadWorkingLineCounts(repo));
        if (!counts)
            throw std::runtime_error("loadWorkingLineCounts failed: " + counts.error().message());
        applyLineCounts(*result, *counts);
        return *result;
    }
};

// The pointer leads into the list itself, so callers keep the list in a variable for as long as
// they use it. Null means the path is not listed.
const WorkingFileChange* findChange(const std::vector<WorkingFileChange>& list, std::string_view path)
{
    auto found = std::find_if(list.begin(), list.end(), [&](const WorkingFileChange& c) { return c.path == path; });
    return found == list.end() ? nullptr : &*found;
}

/** The status letter of `path` in `list`; nothing when the path is not there. */
std::optional<char> statusOf(const std::vector<WorkingFileChange>& list, std::string_view path)
{
    const WorkingFileChange* change = findChange(list, path);
    return change ? std::optional<char>(change->status) : std::nullopt;
}

// Searches on from one character past each hit, so overlapping hits count too: "aa" is found twice
// in "aaa".
std::size_t countOf(std::string_view text, std::string_view what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Names that git quotes, that look like options, revisions or patterns, or that are not UTF-8.
const std::vector<std::string> hostileNames = {
    "with space.txt", "quote\"d.txt", "unicod\xc3\xa9 \xe2\x9c\x93.txt", "-leading-dash.txt", "new\nline.txt",
    "tab\there.txt",  "back\\slash.txt", "HEAD", ":x", "*.c", "caf\xe9.txt", "dir with space/inner \"q\".txt",
};

} // namespace

TEST_F(WorkTreeTest, EveryFileNameReachesTheCallerAndGitUnchanged)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.writeFile(repo, "a.c", "v1\n"); // "*.c" must never mean this file
    for (const std::string& name : hostileNames)
        sandbox.writeFile(repo, name, "v1\n");
    sandbox.commitAll(repo, "v1");
    sandbox.writeFile(repo, "a.c", "v2\n");
    for (const std::string& name : hostileNames)
        sandbox.writeFile(repo, name, "v2\n");

    WorkingChanges unstaged = changes(repo);
    // One more than the names, for a.c, which was edited along with them.
    EXPECT_EQ(unstaged.unstaged.size(), hostileNames.size() + 1);
    for (const std::string& name : hostileNames) {
        SCOPED_TRACE(name);
        const WorkingFileChange* change = findChange(unstaged.unstaged, name);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->status, 'M');
        // The path is split into folder and name, and the two put together must give it back
        // without loss, as in "dir with space/" and the quoted name after it.
        EXPECT_EQ(change->directory + change->fileName, name);
        EXPECT_EQ(change->added, 1);
        EXPECT_EQ(change->removed, 1);
        auto diff = run(loader.loadFileDiff(repo, name, false));
        ASSERT_TRUE(diff.has_value());
        // One header means one file. Had "*.c" been taken as a pattern, the diff of a.c would be
        // in the text as well and the count would be 2.
        EXPECT_EQ(countOf(diff->text, "diff --git "), 1u) << diff->text;
        EXPECT_NE(diff->text.find("+v2"), std::string::npos);
    }

    // Moves the same edits to the other side, so the names now pass through the queries of the
    // index.
    sandbox.git(repo, {"add", "-A"});
    WorkingChanges staged = changes(repo);
    EXPECT_TRUE(staged.unstaged.empty());
    for (const std::string& name : hostileNames) {
        SCOPED_TRACE(name);
        const WorkingFileChange* change = findChange(staged.staged, name);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->added, 1);
        auto diff = run(loader.loadFileDiff(repo, name, true));
        ASSERT_TRUE(diff.has_value());
        EXPECT_EQ(countOf(diff->text, "diff --git "), 1u) << diff->text;
    }

    // Asked here without a merge under way: the staged files must still be listed under their
    // exact names, each with state 1 and kind 0.
    auto merge = run(loader.loadMergeFiles(repo));
    ASSERT_TRUE(merge.has_value());
    for (const std::string& name : hostileNames)
        EXPECT_TRUE(std::any_of(merge->begin(), merge->end(), [&](const MergeFile& f) {
            return f.path == name && f.state == 1 && f.kind == 0;
        })) << name;

    auto top = run(loader.listDirChildren(repo, ""));
    ASSERT_TRUE(top.has_value());
    for (const std::string& name : hostileNames) {
        // The top level shows the part up to and including the first slash, so the nested name
        // becomes "dir with space/"; a name without a slash is expected whole.
        std::string shown = name.substr(0, name.find('/') == std::string::npos ? name.size() : name.find('/') + 1);
        EXPECT_TRUE(std::any_of(top->begin(), top->end(), [&](const DirEntry& e) { return e.name == shown; })) << name;
    }
    auto inner = run(loader.listDirChildren(repo, "dir with space/"));
    ASSERT_TRUE(inner.has_value());
    ASSERT_EQ(inner->size(), 1u);
    // The path of a child counts from the top of the repository, not from the folder that was
    // asked for.
    EXPECT_EQ((*inner)[0].path, "dir with space/inner \"q\".txt");
}

TEST_F(WorkTreeTest, StatusLinesBecomeStagedAndUnstagedEntries)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.writeFile(repo, "old.txt", "1\n2\n3\n");
    sandbox.writeFile(repo, "m.txt", "m\n");
    // The length is given because the content starts with a zero byte, at which a plain C string
    // would end. That byte also makes git treat the file as binary.
    sandbox.writeFile(repo, "bin.dat", std::string("\0\1\2", 3));
    sandbox.commitAll(repo, "base");
    sandbox.git(repo, {"mv", "old.txt", "new.txt"});
    sandbox.writeFile(repo, "m.txt", "m\nstaged\n");
    sandbox.git(repo, {"add", "m.txt"});
    // Edited again after staging, so the file is in both lists with different counts: "m" to "m,
    // staged" is 1 added, and "m, staged" to "changed" is 1 added and 2 removed.
    sandbox.writeFile(repo, "m.txt", "changed\n");
    sandbox.writeFile(repo, "ad.txt", "added then deleted\n");
    sandbox.git(repo, {"add", "ad.txt"});
    // Gone from the folder but still in the index: the staged list has it as added and the
    // unstaged one as deleted.
    std::filesystem::remove(repo / "ad.txt");
    sandbox.writeFile(repo, "bin.dat", std::string("\0\3\4", 3));
    // Two files in an untracked folder, one of them a level deeper; the unstaged list has to show
    // them as the single entry "build/".
    sandbox.writeFile(repo, "build/out.o", "o");
    sandbox.writeFile(repo, "build/sub/x.o", "x");

    WorkingChanges result = changes(repo);
    // new.txt, m.txt and ad.txt. The rename is one entry and not a deletion beside an addition.
    ASSERT_EQ(result.staged.size(), 3u);
    const WorkingFileChange* renamed = findChange(result.staged, "new.txt");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->status, 'R');
    EXPECT_EQ(renamed->oldPath, "old.txt");
    EXPECT_EQ(renamed->added, 0); // moved unchanged: git counts no line
    EXPECT_EQ(renamed->removed, 0);
    const WorkingFileChange* stagedM = findChange(result.staged, "m.txt");
    ASSERT_NE(stagedM, nullptr);
    EXPECT_EQ(stagedM->added, 1);
    EXPECT_EQ(stagedM->removed, 0);
    EXPECT_EQ(statusOf(result.staged, "ad.txt"), 'A');

    const WorkingFileChange* unstagedM = findChange(result.unstaged, "m.txt");
    ASSERT_NE(unstagedM, nullptr);
    EXPECT_EQ(unstagedM->added, 1);
    EXPECT_EQ(unstagedM->removed, 2);
    EXPECT_EQ(statusOf(result.unstaged, "ad.txt"), 'D');
    const WorkingFileChange* binary = findChange(result.unstaged, "bin.dat");
    ASSERT_NE(binary, nullptr);
    // For a binary file numstat prints dashes in place of numbers, which must end up as zero on
    // both sides.
    EXPECT_EQ(binary->added + binary->removed, 0);
    const WorkingFileChange* folder = findChange(result.unstaged, "build/");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->untracked);
    EXPECT_EQ(folder->status, 'A');
    // An untracked folder at the top has no parent part, and its name keeps the slash at the end.
    EXPECT_EQ(folder->directory, "");
    EXPECT_EQ(folder->fileName, "build/");

    auto status = run(loader.loadStatus(repo));
    ASSERT_TRUE(status.has_value());
    // These numbers count paths, not list entries: m.txt is changed on both sides but counted
    // once, and ad.txt counts as added although it is missing from the folder.
    EXPECT_FALSE(status->clean);
    EXPECT_EQ(status->added, 3);   // new.txt, ad.txt, build/ (renames off: old.txt is a deletion)
    EXPECT_EQ(status->deleted, 1); // old.txt
    EXPECT_EQ(status->modified, 2); // m.txt, bin.dat
    EXPECT_EQ(status->conflicted, 0);
}

TEST_F(WorkTreeTest, TheListsComeFromStatusAloneAndTheCountsFromTheirOwnQuery)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "m.txt", "one\n", "base");
    sandbox.writeFile(repo, "m.txt", "two\nthree\n");
    sandbox.writeFile(repo, "s.txt", "staged\n");
    sandbox.git(repo, {"add", "s.txt"});

    auto lists = run(loader.loadWorkingChanges(repo));
    ASSERT_TRUE(lists.has_value());
    ASSERT_EQ(lists->staged.size(), 1u);
    ASSERT_EQ(lists->unstaged.size(), 1u);
    // Each file does have changed lines, so zeros here show that the list query brings no counts
    // of its own.
    EXPECT_EQ(lists->staged[0].added + lists->staged[0].removed + lists->unstaged[0].added + lists->unstaged[0].removed, 0);

    auto counts = run(loader.loadWorkingLineCounts(repo));
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(lookupNumstat(counts->staged, "s.txt"), (LineCounts{1, 0}));
    // "one" was replaced by "two" and "three", which makes 2 added and 1 removed.
    EXPECT_EQ(lookupNumstat(counts->unstaged, "m.txt"), (LineCounts{2, 1}));
    // Each side has its own table, so a file changed on one side must not turn up in the other.
    EXPECT_FALSE(counts->staged.contains("m.txt"));
    EXPECT_FALSE(counts->unstaged.contains("s.txt"));
}

// A staged rename counts what git counts for it (git diff --cached -M --numstat),
// not the whole file as added: a pure rename 0 and 0, a moved and edited file
// its edit. Files beside it keep their own counts.
TEST_F(WorkTreeTest, AStagedRenameCountsTheLinesChangedInTheMove)
{
    auto repo = sandbox.makeRepo("repo");
    std::string body;
    // Twenty lines, so that a single added line leaves the file similar enough for git to pair it
    // with its old name.
    for (int line = 1; line <= 20; ++line)
        body += "line " + std::to_string(line) + "\n";
    sandbox.writeFile(repo, "README.md", body);
    sandbox.writeFile(repo, "edited.md", body);
    sandbox.writeFile(repo, "gone.md", "gone\n");
    sandbox.commitAll(repo, "base");
    sandbox.git(repo, {"mv", "README.md", "README-renamed.md"});
    sandbox.git(repo, {"mv", "edited.md", "moved.md"});
    // Puts one line in front of the moved text. It is staged in the next step, so the count has to
    // come from the index and not from the plain move before it.
    sandbox.writeFile(repo, "moved.md", "line 0\n" + body);
    sandbox.git(repo, {"add", "moved.md"});
    sandbox.git(repo, {"rm", "-q", "gone.md"});
    sandbox.writeFile(repo, "fresh.md", "one\ntwo\n");
    sandbox.git(repo, {"add", "fresh.md"});

    const std::string git = sandbox.git(repo, {"diff", "--cached", "-M", "--numstat"});
    // Makes sure that git itself pairs the names and counts 0 and 0 before the loader is held to
    // that.
    ASSERT_NE(git.find("0\t0\tREADME.md => README-renamed.md"), std::string::npos) << git;

    WorkingChanges result = changes(repo);
    struct Case {
        const char* path;
        char status;
        const char* oldPath;
        int added, removed;
    };
    const Case cases[] = {
        {"README-renamed.md", 'R', "README.md", 0, 0},     // moved unchanged
        {"moved.md", 'R', "edited.md", 1, 0},              // moved, one line added
        {"gone.md", 'D', "", 0, 1},                        // a deletion beside the renames
        {"fresh.md", 'A', "", 2, 0},                       // and a new file
    };
    // Four rows for six paths: README.md and edited.md appear as the old names of their renames
    // and have no row of their own.
    ASSERT_EQ(result.staged.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const WorkingFileChange* change = findChange(result.staged, c.path);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->status, c.status);
        EXPECT_EQ(change->oldPath, c.oldPath);
        EXPECT_EQ(std::pair(change->added, change->removed), std::pair(c.added, c.removed));
    }
}

/** "added\tremoved" of the one file a unified diff shows, as its lines say. */
std::string linesOfDiff(std::string_view diff)
{
    int added = 0;
    int removed = 0;
    // The "---" and "+++" lines of the header start with the same signs as changed lines, so
    // counting begins at the first "@@". It is not switched off again, which is why the text may
    // hold one file only.
    bool inHunk = false;
    for (std::size_t start = 0; start < diff.size();) {
        // A last line without a line feed ends at the end of the text; start then lies past the
        // size and the loop stops.
        const std::size_t end = std::min(diff.find('\n', start), diff.size());
        const std::string_view line = diff.substr(start, end - start);
        start = end + 1;
        inHunk = inHunk || line.starts_with("@@");
        added += inHunk && line.starts_with('+');
        removed += inHunk && line.starts_with('-');
    }
    return std::to_string(added) + "\t" + std::to_string(removed);
}

/** "added\tremoved" of the first record of a numstat listing. */
std::string countsIn(const std::string& numstat)
{
    // Cuts at the last tab of the whole text, so the listing must hold a single record:
    // "3\t4\tf.txt" becomes "3\t4".
    return numstat.substr(0, numstat.rfind('\t'));
}

namespace {

/** `lines` numbered lines of their own, so that git pairs no two files of them by their content. */
std::string linesOf(const std::string& file, int lines)
{
    std::string text;
    for (int line = 1; line <= lines; ++line)
        text += file + " line " + std::to_string(line) + "\n";
    return text;
}

/** Stages `source` moved to `file` with `content`, as a user does who moves and edits it. */
void stageMove(GitSandbox& sandbox, const std::filesystem::path& repo, const std::string& source, const std::string& file,
               const std::string& content)
{
    std::filesystem::remove(repo / source);
    sandbox.writeFile(repo, file, content);
    // Both names are staged together, the source as a deletion and the target as a new file, and
    // git pairs them later by content. The "--" keeps "-dash.txt" from being read as an option.
    sandbox.git(repo, {"add", "-A", "--", source, file});
}

} // namespace

// A staged move's diff is the one its counts count: the move's two names as
// git pairs them, what the move changed, not the whole file added. A move
// that changed no line says so, with no line to show; its sizes are those of
// the file before and after the move.
TEST_F(WorkTreeTest, AStagedMoveShowsTheDiffItsCountsCount)
{
    auto repo = sandbox.makeRepo("repo");
    struct Case {
        const char* what;
        std::string source;
        std::string file;
        std::string addedLines; // the move's edit
        const char* counted;    // "added\tremoved", as the row says
    };
    const Case cases[] = {
        {"into another folder, one line added", "notes.txt", "docs/notes.txt", "one more\n", "1\t0"},
        {"unchanged", "same.txt", "kept/same.txt", "", "0\t0"},
        {"names git quotes, or reads as an option", "-dash.txt", "caf\xe9 dir/new\nline \"q\".txt", "more\n", "1\t0"},
        {"out of a folder", "deep/er/file.md", "file.md", "a\nb\n", "2\t0"},
    };
    // 200 lines each, so the one or two lines added later hardly lower the similarity. The four
    // moves are then staged side by side, and git has to match each target with its own source.
    for (const Case& c : cases)
        sandbox.writeFile(repo, c.source, linesOf(c.source, 200));
    sandbox.commitAll(repo, "base");
    for (const Case& c : cases)
        stageMove(sandbox, repo, c.source, c.file, linesOf(c.source, 200) + c.addedLines);

    WorkingChanges result = changes(repo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WorkingFileChange* change = findChange(result.staged, c.file);
        ASSERT_NE(change, nullptr);
        // An ASSERT, because the checks of the moved diff below mean nothing if git did not take
        // the two files for a move.
        ASSERT_EQ(change->status, 'R');
        ASSERT_EQ(change->oldPath, c.source);
        EXPECT_EQ(std::to_string(change->added) + "\t" + std::to_string(change->removed), c.counted);

        auto diff = run(loader.loadMovedFileDiff(repo, c.source, c.file));
        ASSERT_TRUE(diff.has_value()) << diff.error().message();
        // The lines counted in the diff must agree with the numbers in the row, here both compared
        // with the same expected text.
        EXPECT_EQ(linesOfDiff(diff->text), c.counted) << diff->text;
        EXPECT_EQ(countOf(diff->text, "diff --git "), 1u) << diff->text;
        EXPECT_EQ(diff->extent.movedFrom, c.source);
        EXPECT_EQ(diff->extent.read, DiffExtent::whole);
        // Sizes are in bytes, the old one from before the move and the new one after it. For
        // notes.txt the two differ by 9, the length of "one more" with its line feed.
        EXPECT_EQ(diff->extent.oldSize, linesOf(c.source, 200).size());
        EXPECT_EQ(diff->extent.newSize, linesOf(c.source, 200).size() + c.addedLines.size());
    }
}

// The lists were read before the repository changed behind the client's
// back: a move git pairs no more shows the file's own staged diff, never a
// diff of the other name nor a pairing git no longer makes.
TEST_F(WorkTreeTest, AMoveGitPairsNoMoreShowsTheFilesOwnStagedDiff)
{
    using Change = std::function<void(GitSandbox&, const std::filesystem::path&)>;
    struct Case {
        const char* what;
        Change change; // made after the lists were read
    };
    const Case cases[] = {
        {"the move undone in the index, the source edited there",
         [](GitSandbox& sandbox, const std::filesystem::path& repo) {
             // With a.txt back in the index there is no deletion left to pair, so dir/a.txt is
             // simply a new file. The edit makes sure that a.txt has a staged diff of its own,
             // which must not appear.
             sandbox.writeFile(repo, "a.txt", "edited\n" + linesOf("a", 200));
             sandbox.git(repo, {"add", "a.txt"});
         }},
        // git pairs the two names the other way round.
        {"the move committed and made back",
         [](GitSandbox& sandbox, const std::filesystem::path& repo) {
             // Once the move is committed, the way back is staged as dir/a.txt renamed to a.txt.
             // Seen by itself, dir/a.txt is then a deletion.
             sandbox.git(repo, {"commit", "-q", "-m", "move"});
             sandbox.git(repo, {"mv", "dir/a.txt", "a.txt"});
         }},
        {"the moved file taken out of the index",
         [](GitSandbox& sandbox, const std::filesystem::path& repo) {
             // The file is now in neither HEAD nor the index, so its own staged diff has nothing
             // to show; the deletion of a.txt must not be shown in its place.
             sandbox.git(repo, {"rm", "-q", "--cached", "dir/a.txt"});
         }},
        {"the moved file rewritten past pairing",
         [](GitSandbox& sandbox, const std::filesystem::path& repo) {
             // No line is shared with the old text any more, so git sees a deletion and an
             // unrelated new file.
             sandbox.writeFile(repo, "dir/a.txt", linesOf("other", 200));
             sandbox.git(repo, {"add", "dir/a.txt"});
         }},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new repository for each case, because the changes commit and restage and would carry
        // over into the next one.
        auto repo = sandbox.makeRepo("repo-" + std::to_string(++made));
        sandbox.commitFile(repo, "a.txt", linesOf("a", 200), "base");
        stageMove(sandbox, repo, "a.txt", "dir/a.txt", linesOf("a", 200) + "one more\n");
        const WorkingChanges listed = changes(repo);
        const WorkingFileChange* move = findChange(listed.staged, "dir/a.txt");
        // The move must have been listed as one first; otherwise the case would not test a list
        // that has gone out of date.
        ASSERT_TRUE(move && move->oldPath == "a.txt");

        c.change(sandbox, repo);
        auto moved = run(loader.loadMovedFileDiff(repo, "a.txt", "dir/a.txt"));
        auto own = run(loader.loadFileDiff(repo, "dir/a.txt", true));
        ASSERT_TRUE(moved.has_value() && own.has_value());
        // The plain staged diff of the new name is the reference, both in its text and in its
        // extent.
        EXPECT_EQ(moved->text, own->text);
        EXPECT_EQ(moved->extent, own->extent);
        EXPECT_EQ(moved->extent.movedFrom, "");
        // The leading space ties the match to a header such as "--- a/a.txt"; the new name is
        // written "a/dir/a.txt" there and does not match.
        EXPECT_EQ(moved->text.find(" a/a.txt"), std::string::npos) << moved->text;
    }
}

// A row's counts are the lines of the diff it opens, on either side, under
// the diff algorithm the user chose: git diff reads diff.algorithm itself,
// the plumbing of the counts is told.
TEST_F(WorkTreeTest, EachSideCountsTheLinesOfItsDiffUnderTheUsersDiffAlgorithm)
{
    auto repo = sandbox.makeRepo("repo");
    // Lines whose diffs differ by algorithm: staged, Myers counts 3 and 4, histogram 4 and 5, patience 5 and 6.
    const std::string first = "a\na\nc\n\nc\nc\n{\n";
    sandbox.commitFile(repo, "f.txt", first, "base");
    sandbox.writeFile(repo, "f.txt", "{\nc\nc\nb\nc\n\n");
    sandbox.git(repo, {"add", "f.txt"});
    // Puts the committed text back in the folder, so the unstaged diff runs the opposite way from
    // the staged one and both sides have lines to count.
    sandbox.writeFile(repo, "f.txt", first);
    // Taken while no algorithm is set, as the numbers that the histogram run below must differ
    // from.
    const std::string defaults = countsIn(sandbox.git(repo, {"diff-index", "--cached", "--numstat", "HEAD"}))
        + countsIn(sandbox.git(repo, {"diff-files", "--numstat"}));

    // The user's diff.algorithm; none: unset. git reads the name in any case.
    const std::optional<std::string> algorithms[] = {std::nullopt, "histogram", "patience", "HISTOGRAM", "minimal",
                                                     "default"};
    // Unset has to come first: the setting stays in the configuration, and each later round
    // replaces the value of the one before.
    for (const std::optional<std::string>& algorithm : algorithms) {
        SCOPED_TRACE(algorithm.value_or("(unset)"));
        if (algorithm)
            sandbox.git(repo, {"config", "--global", "diff.algorithm", *algorithm});
        auto counts = run(loader.loadWorkingLineCounts(repo));
        ASSERT_TRUE(counts.has_value()) << counts.error().message();
        const LineCounts staged = lookupNumstat(counts->staged, "f.txt");
        const LineCounts unstaged = lookupNumstat(counts->unstaged, "f.txt");
        const std::string stagedCounted = std::to_string(staged.added) + "\t" + std::to_string(staged.removed);
        const std::string unstagedCounted = std::to_string(unstaged.added) + "\t" + std::to_string(unstaged.removed);
        // git diff reads the setting itself, so its numbers are the reference for counts that come
        // from another command.
        EXPECT_EQ(stagedCounted, countsIn(sandbox.git(repo, {"diff", "--cached", "--numstat"}))) << "as git diff counts";
        EXPECT_EQ(unstagedCounted, countsIn(sandbox.git(repo, {"diff", "--numstat"}))) << "as git diff counts";
        auto stagedDiff = run(loader.loadFileDiff(repo, "f.txt", true));
        auto unstagedDiff = run(loader.loadFileDiff(repo, "f.txt", false));
        ASSERT_TRUE(stagedDiff && unstagedDiff);
        // The second half of the check: the diff opened from the row must show as many lines as
        // the row says.
        EXPECT_EQ(stagedCounted, linesOfDiff(stagedDiff->text)) << stagedDiff->text;
        EXPECT_EQ(unstagedCounted, linesOfDiff(unstagedDiff->text)) << unstagedDiff->text;
        // If the algorithms agreed on this text, the comparisons above would pass even with the
        // setting ignored. Histogram must therefore give other numbers than the default.
        if (algorithm == "histogram") {
            EXPECT_NE(stagedCounted + unstagedCounted, defaults) << "a case that tells them apart";
        }
    }
}

// The user's diff.algorithm reaches the counts as git diff reads it: a name
// git knows, in any case. Any other value, which git diff refuses, gives
// git's default and never becomes an option of theirs.
TEST_F(WorkTreeTest, TheUsersDiffAlgorithmReachesTheCountsOnlyAsANameGitKnows)
{
    auto repo = sandbox.makeRepo("repo");
    const GitCommandRunner runner = makeSubprocessRunner(gitOnPath());
    // What is expected when no algorithm is passed on: the command and the two options that switch
    // off external diffs and text conversion.
    const std::vector<std::string> plain = {"diff-files", "--no-ext-diff", "--no-textconv"};
    std::vector<std::string> patience = plain;
    // Expected in lower case, although the case below sets "Patience".
    patience.push_back("--diff-algorithm=patience");
    // The last two values carry an --output option, which would make git write a file if the text
    // reached the command line. The first case has to run before anything is set.
    const std::pair<std::optional<std::string>, std::vector<std::string>> cases[] = {
        {std::nullopt, plain},
        {"Patience", patience},
        {"default", plain},
        {"bogus", plain},
        {"", plain},
        {"--output=" + sandbox.path("written").string(), plain},
        {"patience --output=" + sandbox.path("written").string(), plain},
    };
    for (const auto& [value, options] : cases) {
        SCOPED_TRACE(value.value_or("(unset)"));
        // The "--" lets git config store a value that itself starts with dashes.
        if (value)
            sandbox.git(repo, {"config", "--", "diff.algorithm", *value});
        auto settings = run(loader::readDiffLineSettings(runner, repo));
        ASSERT_TRUE(settings.has_value()) << settings.error().message();
        // The whole argument list is compared, so an additional argument fails the test just as a
        // missing one does.
        EXPECT_EQ(loader::withLineOptions({"diff-files"}, *settings), options);
    }
}

namespace {

/** What tells one index file from another, written later or anew. */
std::tuple<ino_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, off_t> indexFileStat(const std::filesystem::path& repo)
{
    // Cleared first, so that a failed stat, which the EXPECT reports, still returns defined
    // values.
    struct stat status {};
    EXPECT_EQ(::stat((repo / ".git" / "index").c_str(), &status), 0);
    // git replaces the index by renaming index.lock over it, which shows as another inode number.
    // The times in nanoseconds and the size would also show a write into the same file.
    return {status.st_ino, status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_ctim.tv_sec, status.st_ctim.tv_nsec,
            status.st_size};
}

} // namespace

// Files whose stats alone changed ("git diff" writes their refreshed stats
// back into the index, under index.lock): reading the counts leaves the index
// file as it was, and no lock, so a git ended meanwhile can leave none.
TEST_F(WorkTreeTest, ReadingTheCountsNeverWritesTheIndex)
{
    auto repo = sandbox.makeRepo("repo");
    // These keep their content, so once their times change git has to read them again to find them
    // equal. That is the case in which git diff refreshes the index.
    for (int i = 0; i < 20; ++i)
        sandbox.writeFile(repo, "touched " + std::to_string(i) + ".txt", "same\n");
    sandbox.writeFile(repo, "edited.txt", "one\n");
    sandbox.commitAll(repo, "base");
    sandbox.writeFile(repo, "edited.txt", "one\ntwo\n");
    sandbox.writeFile(repo, "staged.txt", "a\nb\nc\n");
    sandbox.git(repo, {"add", "staged.txt"});
    // An hour ahead, so the times are sure to differ from those the index recorded when the files
    // were added.
    const auto later = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
    // Does not go into subfolders, and .git is no regular file, so the index is not touched by
    // this loop.
    for (const auto& entry : std::filesystem::directory_iterator(repo))
        if (entry.is_regular_file())
            std::filesystem::last_write_time(entry.path(), later);

    // Taken after the last git add and after the times were changed, so that a later difference
    // can come only from reading the counts.
    const auto before = indexFileStat(repo);
    auto counts = run(loader.loadWorkingLineCounts(repo));
    ASSERT_TRUE(counts.has_value()) << counts.error().message();
    EXPECT_EQ(lookupNumstat(counts->unstaged, "edited.txt"), (LineCounts{1, 0}));
    EXPECT_EQ(lookupNumstat(counts->staged, "staged.txt"), (LineCounts{3, 0}));
    EXPECT_EQ(indexFileStat(repo), before) << "the counts wrote the index";
    EXPECT_FALSE(std::filesystem::exists(repo / ".git" / "index.lock"));
    // git's own diff writes it: the case is one the counts meet.
    sandbox.git(repo, {"diff", "--numstat"});
    // Comes last because that git diff does change the index, which would spoil the comparison
    // above.
    EXPECT_NE(indexFileStat(repo), before) << "nothing for git to write back";
}

// Before the first commit the index's files count against the empty tree, in
// either object format, as git diff --cached counts them.
TEST_F(WorkTreeTest, BeforeTheFirstCommitTheStagedFilesCountWhole)
{
    // The id of the empty tree depends on the hash in use, so an id fixed for SHA-1 would not be
    // found in the SHA-256 repository.
    for (const char* format : {"sha1", "sha256"}) {
        SCOPED_TRACE(format);
        const auto repo = sandbox.path(std::string("unborn-") + format);
        // Runs in the sandbox root because the folder does not exist before this init, which also
        // sets the object format.
        sandbox.git(sandbox.root(), {"init", "-q", "-b", "main", "--object-format=" + std::string(format), repo.string()});
        sandbox.writeFile(repo, "staged.txt", "a\nb\n");
        sandbox.git(repo, {"add", "staged.txt"});
        // One line beyond what was staged: the staged row counts the 2 lines of the index, the
        // unstaged one just the third.
        sandbox.writeFile(repo, "staged.txt", "a\nb\nc\n");

        WorkingChanges result = changes(repo);
        const WorkingFileChange* staged = findChange(result.staged, "staged.txt");
        ASSERT_NE(staged, nullptr);
        EXPECT_EQ(std::pair(staged->added, staged->removed), std::pair(2, 0));
        const WorkingFileChange* unstaged = findChange(result.unstaged, "staged.txt");
        ASSERT_NE(unstaged, nullptr);
        EXPECT_EQ(std::pair(unstaged->added, unstaged->removed), std::pair(1, 0));
    }
}

TEST_F(WorkTreeTest, CleanTreeHasNoChanges)
{
    auto repo = sandbox.makeRepo("repo");
    // A commit is made first, so the empty lists come from a tree that matches HEAD and not from a
    // repository without history.
    sandbox.makeCommits(repo, 1);
    WorkingChanges result = changes(repo);
    EXPECT_TRUE(result.staged.empty());
    EXPECT_TRUE(result.unstaged.empty());
    auto status = run(loader.loadStatus(repo));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->clean);
}

TEST_F(WorkTreeTest, DirectoryListingMergesTheFourListings)
{
    auto repo = sandbox.makeRepo("repo");
    // Upper and lower case are mixed on purpose, to tell an order that ignores case from one by
    // byte value.
    for (const char* file : {"Readme.md", "api/x.c", "Zeta/y.c", "mixed/t.txt", "gone.txt"})
        sandbox.writeFile(repo, file, "tracked\n");
    sandbox.writeFile(repo, ".gitignore", "ignored/\n");
    sandbox.commitAll(repo, "base");
    sandbox.git(repo, {"rm", "-q", "gone.txt"}); // deletion staged: still shown
    // mixed/ now holds a tracked and an untracked file and must not count as untracked itself,
    // unlike tmp/, where nothing is tracked.
    for (const char* file : {"mixed/u.txt", "tmp/a.txt", "tmp/sub/b.txt", "tmp/sub/c.txt", "ignored/z.log"})
        sandbox.writeFile(repo, file, "untracked\n");

    auto top = run(loader.listDirChildren(repo, ""));
    ASSERT_TRUE(top.has_value());
    struct Expected { const char* name; bool isDir, ignored, untracked; };
    // Folders come before files, and within each group case is ignored: "Zeta/" follows "tmp/",
    // although "Z" sorts before "t" by its byte value. An ignored folder is marked untracked as
    // well.
    const Expected expected[] = {
        {"api/", true, false, false},  {"ignored/", true, true, true},   {"mixed/", true, false, false},
        {"tmp/", true, false, true},   {"Zeta/", true, false, false},    {".gitignore", false, false, false},
        {"gone.txt", false, false, false}, {"Readme.md", false, false, false},
    };
    ASSERT_EQ(top->size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ((*top)[i].name, expected[i].name);
        // At the top level the path and the name are the same; both keep the slash of a folder.
        EXPECT_EQ((*top)[i].path, expected[i].name);
        EXPECT_EQ((*top)[i].isDir, expected[i].isDir);
        EXPECT_EQ((*top)[i].ignored, expected[i].ignored);
        EXPECT_EQ((*top)[i].untracked, expected[i].untracked);
    }

    auto tmp = run(loader.listDirChildren(repo, "tmp/"));
    ASSERT_TRUE(tmp.has_value());
    ASSERT_EQ(tmp->size(), 2u);
    EXPECT_EQ((*tmp)[0].path, "tmp/sub/");
    EXPECT_TRUE((*tmp)[0].isDir);
    EXPECT_TRUE((*tmp)[0].untracked);
    EXPECT_EQ((*tmp)[1].path, "tmp/a.txt");
    EXPECT_FALSE((*tmp)[1].isDir);
}

// The untracked paths that status read stand in for the walk of untracked
// files in every folder they cover: the children come out the same, and git
// walks the working tree for them only inside a folder that status showed as
// one untracked entry.
TEST_F(WorkTreeTest, StatusUntrackedPathsSpareTheUntrackedWalk)
{
    auto repo = sandbox.makeRepo("repo");
    for (const char* file : {"Readme.md", "api/x.c", "mixed/t.txt", "mixed/deep/t.txt", "gone.txt"})
        sandbox.writeFile(repo, file, "tracked\n");
    sandbox.writeFile(repo, ".gitignore", "ignored/\n*.log\n");
    sandbox.commitAll(repo, "base");
    sandbox.git(repo, {"rm", "-q", "gone.txt"});
    for (const char* file : {"top.txt", "-dash.txt", "new\nline.txt", "mixed/u.txt", "mixed/deep/v.txt", "mixed/new/w.txt",
                             "tmp/a.txt", "tmp/sub/b.txt", "ignored/z.log", "mixed/x.log"})
        sandbox.writeFile(repo, file, "untracked\n");

    auto status = run(loader.loadWorkingChanges(repo));
    ASSERT_TRUE(status.has_value());
    // Filled from the status result in the form listDirChildren takes as its third argument.
    auto untracked = std::make_shared<std::vector<std::string>>();
    for (const WorkingFileChange& change : status->unstaged) {
        if (change.untracked)
            untracked->push_back(change.path);
    }
    // The cases with one walk depend on this: status names the folder but not the files in it, so
    // its paths cannot answer for what lies inside.
    ASSERT_NE(std::find(untracked->begin(), untracked->end(), "tmp/"), untracked->end()) << "status shows tmp/ as one entry";

    struct Case {
        const char* dir;
        std::size_t walks; // git ls-files --others runs that list untracked files
    };
    // In the first four folders the status paths name each untracked child, so no walk is needed.
    // mixed/new/ is itself one entry in the status, like tmp/, so what is in it has to be read
    // from the folder.
    const Case cases[] = {
        {"", 0}, {"mixed/", 0}, {"mixed/deep/", 0}, {"api/", 0},
        {"mixed/new/", 1}, {"tmp/", 1}, {"tmp/sub/", 1}, // inside folders that status showed whole
    };
    const auto trace = sandbox.path("git-trace");
    // Puts the five fields of each entry into tuples, so that one EXPECT_EQ compares whole
    // listings, order included.
    auto fields = [](const std::vector<DirEntry>& entries) {
        std::vector<std::tuple<std::string, std::string, bool, bool, bool>> result;
        for (const DirEntry& e : entries)
            result.emplace_back(e.path, e.name, e.isDir, e.ignored, e.untracked);
        return result;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        // The listing without the status paths is the reference for the one that uses them.
        auto walked = run(loader.listDirChildren(repo, c.dir));
        ASSERT_TRUE(walked.has_value());
        // git appends to the trace file, so the runs of the previous case would be counted again
        // if it stayed.
        std::filesystem::remove(trace);
        std::optional<std::expected<std::vector<DirEntry>, std::error_code>> listed;
        {
            // Set inside a block of its own, so that just this listing is traced. The result is
            // declared outside to outlive the block.
            ScopedEnvironment environment("GIT_TRACE", trace.string());
            listed = run(loader.listDirChildren(repo, c.dir, untracked));
        }
        ASSERT_TRUE(listed->has_value());
        EXPECT_EQ(fields(**listed), fields(*walked));
        // Two empty listings would be equal as well and would prove nothing.
        EXPECT_FALSE(walked->empty());
        EXPECT_EQ(gitRunsInTrace(trace, "ls-files --others --exclude-standard"), c.walks);
        // The status paths do not include ignored files, so that listing still runs once, also
        // where the other walk is spared.
        EXPECT_EQ(gitRunsInTrace(trace, "ls-files --others --ignored"), 1u); // the ignored paths
    }
}

TEST_F(WorkTreeTest, FileDiffOfEachSide)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "a.txt", "one\n", "base");
    sandbox.writeFile(repo, "a.txt", "two\n");
    sandbox.writeFile(repo, "untracked.txt", "new\n");

    auto unstaged = run(loader.loadFileDiff(repo, "a.txt", false));
    EXPECT_NE(unstaged->text.find("+two"), std::string::npos);
    // "one" and "two" with their line feeds are 4 bytes each: the old size is that of the index,
    // the new one that of the file in the folder.
    EXPECT_EQ(unstaged->extent.oldSize, 4u);
    EXPECT_EQ(unstaged->extent.newSize, 4u);
    EXPECT_FALSE(unstaged->extent.untracked);
    // Nothing is staged, so that side gives an empty text and not an error.
    EXPECT_EQ(run(loader.loadFileDiff(repo, "a.txt", true))->text, "");
    // A file git does not track comes as added lines, from git's comparison with nothing.
    auto untracked = run(loader.loadFileDiff(repo, "untracked.txt", false));
    EXPECT_NE(untracked->text.find("+new"), std::string::npos) << untracked->text;
    EXPECT_TRUE(untracked->extent.untracked);
    // An untracked file has no earlier version, which is told as no size at all and not as zero,
    // the size of an empty file.
    EXPECT_EQ(untracked->extent.oldSize, std::nullopt);
    EXPECT_EQ(untracked->extent.read, DiffExtent::whole);
}

TEST_F(WorkTreeTest, WithoutGitTheQueriesSaySo)
{
    auto repo = sandbox.makeRepo("repo");
    // A loader without a path to git. The repository itself is in order, so the error can come
    // only from the missing git.
    GitRepoLoader noGit({}, {});
    EXPECT_EQ(run(noGit.loadStatus(repo)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadWorkingChanges(repo)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadWorkingLineCounts(repo)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.listDirChildren(repo, "")).error(), GitError::gitNotFound);
    // There is no file "a" in the repository; the missing git must still be the error that is
    // reported.
    EXPECT_EQ(run(noGit.loadFileDiff(repo, "a", false)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadMergeFiles(repo)).error(), GitError::gitNotFound);
}

TEST_F(WorkTreeTest, AFolderThatIsNoRepositoryIsAnError)
{
    std::filesystem::create_directories(sandbox.path("plain"));
    EXPECT_EQ(run(loader.loadStatus(sandbox.path("plain"))).error(), GitError::notARepository);
    // This folder was not created, unlike "plain", and the two cases must be told apart by their
    // errors.
    EXPECT_EQ(run(loader.loadWorkingChanges(sandbox.path("missing"))).error(), GitError::missingFolder);
    EXPECT_EQ(run(loader.listDirChildren(sandbox.path("plain"), "")).error(), GitError::notARepository);
}

TEST_F(WorkTreeTest, ListsAConflictedFileOnceDuringAMerge)
{
    const auto repo = sandbox.makeRepo("conflicted");
    sandbox.commitFile(repo, "docs/notes.txt", "base\n", "base");
    sandbox.commitFile(repo, "top.txt", "base\n", "base top");
    sandbox.branch(repo, "other");
    // The same line of both files is changed here and again on the other branch, so neither file
    // can be merged by itself.
    sandbox.commitFile(repo, "docs/notes.txt", "ours\n", "ours");
    sandbox.commitFile(repo, "top.txt", "ours\n", "ours top");
    sandbox.checkout(repo, "other");
    sandbox.commitFile(repo, "docs/notes.txt", "theirs\n", "theirs");
    sandbox.commitFile(repo, "top.txt", "theirs\n", "theirs top");
    sandbox.checkout(repo, "main");
    // The exit code is wanted here, since a merge that stops with conflicts ends with a code other
    // than 0.
    ASSERT_NE(sandbox.tryGit(repo, {"merge", "other"}).exitCode, 0) << "the merge must stop with conflicts";
    // For a conflicted file the index holds the base, ours and theirs as separate entries, so git
    // can name the same path three times.
    ASSERT_NE(sandbox.git(repo, {"ls-files", "-u"}).find("top.txt"), std::string::npos);

    for (const std::string folder : {"", "docs/"}) {
        SCOPED_TRACE(folder);
        auto listing = run(loader.listDirChildren(repo, folder));
        ASSERT_TRUE(listing.has_value());
        std::vector<std::string> paths;
        for (const DirEntry& entry : *listing)
            paths.push_back(entry.path);
        // The three entries of each file must fold into one row: top.txt once at the top, with
        // docs/ once for the file below it, and notes.txt once inside docs/.
        const std::vector<std::string> expected = folder.empty() ? std::vector<std::string>{"docs/", "top.txt"}
                                                                 : std::vector<std::string>{"docs/notes.txt"};
        EXPECT_EQ(paths, expected);
    }
}
