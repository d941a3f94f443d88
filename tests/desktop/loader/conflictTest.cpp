/*
 * Builds a real merge that stops on conflicts and checks how the loader reports it. One helper
 * creates the repository with both branches and runs the merge; the tests then compare the merge
 * file list, working changes, status and snapshot, which have to agree on the same seven
 * conflicted paths. Further tests read the text of a conflicted file, expect an error for paths
 * that can't be read from the work tree, and check the numbering of conflict kinds.
 */
#include "desktop/loader/gitRepoLoaderHelpers.h"

#include "tests/desktop/loader/loaderTestSupport.h"

#include <algorithm>
#include <map>

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

class ConflictTest : public LoaderTest {
protected:
    /**
     * A merge of "other" into "main" that stops with one path of each conflict
     * kind, one path merged cleanly (staged) and one changed only in the work tree.
     */
    std::filesystem::path mergeWithEveryConflictKind()
    {
        auto repo = sandbox.makeRepo("repo");
        for (const char* file : {"uu.txt", "du.txt", "ud.txt", "keep.txt"})
            sandbox.writeFile(repo, file, "base\n");
        // Several lines of text give git enough content to match the renamed file with the old one
        // on both sides.
        sandbox.writeFile(repo, "r.txt", "a file both sides rename\nwith a few lines\nso git sees the rename\n");
        sandbox.commitAll(repo, "base");
        // Branches off before our changes are committed, so both sides start from the same base
        // commit.
        sandbox.branch(repo, "other");

        sandbox.writeFile(repo, "uu.txt", "ours\n");
        std::filesystem::remove(repo / "du.txt");
        sandbox.writeFile(repo, "ud.txt", "ours\n");
        sandbox.writeFile(repo, "aa.txt", "ours\n");
        // Each side renames the file differently, so one clash gives three conflicted paths:
        // r.txt, gone on both sides, r1.txt, present on ours alone, and r2.txt, present on theirs
        // alone.
        sandbox.git(repo, {"mv", "r.txt", "r1.txt"});
        sandbox.commitAll(repo, "ours");

        sandbox.checkout(repo, "other");
        sandbox.writeFile(repo, "uu.txt", "theirs\n");
        sandbox.writeFile(repo, "du.txt", "theirs\n");
        std::filesystem::remove(repo / "ud.txt");
        sandbox.writeFile(repo, "aa.txt", "theirs\n");
        sandbox.writeFile(repo, "clean.txt", "clean\n");
        sandbox.git(repo, {"mv", "r.txt", "r2.txt"});
        sandbox.commitAll(repo, "theirs");

        sandbox.checkout(repo, "main");
        // The merge has to stop with conflicts, so a non-zero exit code is the expected result
        // here, not a failed setup.
        EXPECT_NE(sandbox.tryGit(repo, {"merge", "other"}).exitCode, 0);
        // Edited after the merge and never staged, so the path shows up as an ordinary unstaged
        // change next to the conflicted ones.
        sandbox.writeFile(repo, "keep.txt", "edited in the work tree only\n");
        return repo;
    }
};

} // namespace

TEST_F(ConflictTest, EveryConflictKindIsListed)
{
    auto repo = mergeWithEveryConflictKind();
    auto files = run(loader.loadMergeFiles(repo));
    ASSERT_TRUE(files.has_value());
    std::map<std::string, std::pair<int, int>> byPath; // state, kind
    for (const MergeFile& file : *files)
        byPath[file.path] = {file.state, file.kind};
    // State 0 is a conflict with its kind from 1 to 7; state 1 is a path merged cleanly, with kind
    // 0. The edited keep.txt took no part in the merge and must be missing here, which comparing
    // whole maps also checks.
    const std::map<std::string, std::pair<int, int>> expected = {
        {"uu.txt", {0, 1}}, {"r1.txt", {0, 2}}, {"r2.txt", {0, 3}}, {"du.txt", {0, 4}},
        {"ud.txt", {0, 5}}, {"aa.txt", {0, 6}}, {"r.txt", {0, 7}},  {"clean.txt", {1, 0}},
    };
    EXPECT_EQ(byPath, expected);

    auto changes = run(loader.loadWorkingChanges(repo));
    ASSERT_TRUE(changes.has_value());
    int conflicted = 0;
    // The unstaged list also holds keep.txt, so the conflicted entries are counted by their flag
    // and not by the size of the list.
    for (const WorkingFileChange& change : changes->unstaged)
        if (change.conflicted) {
            EXPECT_EQ(change.status, '!');
            ++conflicted;
        }
    EXPECT_EQ(conflicted, 7);
    ASSERT_EQ(changes->staged.size(), 1u); // conflicted paths are never listed as staged
    EXPECT_EQ(changes->staged[0].path, "clean.txt");

    auto status = run(loader.loadStatus(repo));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->conflicted, 7);

    auto snapshot = run(loader.load(repo));
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->sequencerState, SequencerState::merge);
    EXPECT_EQ(snapshot->conflicted, 7);
}

TEST_F(ConflictTest, ConflictFileTextIsTheWorkTreeBytes)
{
    auto repo = mergeWithEveryConflictKind();
    auto marked = run(loader.loadConflictFileText(repo, "uu.txt"));
    ASSERT_TRUE(marked.has_value());
    // Looks for the conflict block inside the text, with our side first under HEAD and the other
    // branch's side after it.
    EXPECT_NE(marked->find("<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> other\n"), std::string::npos) << *marked;
    EXPECT_EQ(*run(loader.loadConflictFileText(repo, "du.txt")), "theirs\n"); // deleted by us, kept by them

    sandbox.writeFile(repo, "crlf.txt", "a\r\nb\r\n");
    sandbox.writeFile(repo, "empty.txt", "");
    // The bytes come back as stored: carriage returns are kept, and an empty file is a success
    // with empty text, not an error.
    EXPECT_EQ(*run(loader.loadConflictFileText(repo, "crlf.txt")), "a\r\nb\r\n");
    EXPECT_EQ(*run(loader.loadConflictFileText(repo, "empty.txt")), "");
}

TEST_F(ConflictTest, ConflictFileTextNeverLeavesTheWorkTreeOrReturnsPartText)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.writeFile(sandbox.root(), "outside.txt", "secret\n");
    // A relative link is resolved from the folder it lies in, so from inside the repository this
    // one leads to the file next to it.
    std::filesystem::create_symlink("../outside.txt", repo / "link.txt");
    // Has to exist for two cases: a folder asked for as if it were a file, and a path that goes
    // through it before climbing out.
    std::filesystem::create_directories(repo / "folder");
    struct Case { std::string path; const char* why; };
    const Case cases[] = {
        {"missing.txt", "deleted on both sides: nothing to read"},
        {"folder", "a folder"},
        {"../outside.txt", "climbs out"},
        {"folder/../../outside.txt", "climbs out through a folder"},
        {(sandbox.root() / "outside.txt").string(), "absolute"},
        {"link.txt", "a link that points out"},
        {"", "no name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto text = run(loader.loadConflictFileText(repo, c.path));
        // Stops here if text was returned, because reading the error of a successful result is not
        // allowed.
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error(), GitError::commandFailed);
    }
}

TEST(ConflictKinds, TextsOfTheKinds)
{
    EXPECT_EQ(classifyConflict('M', 'U'), 0); // not a pair git prints
    EXPECT_EQ(classifyConflict('M', 'M'), 0);
    EXPECT_EQ(mergeConflictKindText(4), "Deleted by us (modified by them)");
    // The kinds run from 1 to 7, so 0 and 8 are the nearest values outside and give an empty text.
    EXPECT_EQ(mergeConflictKindText(0), "");
    EXPECT_EQ(mergeConflictKindText(8), "");
}
