/*
 * Checks how the loader lists stashes and reads their files and diffs, using stashes made by real
 * git commands. The main test builds four stashes of different kinds, loads the list, and feeds
 * each entry's index back into the file query, so a wrong number would show up as the wrong files.
 * The second test covers an empty stash list, a number that does not exist and a loader without
 * git.
 */
#include "desktop/git/gitOutputParsers.h"
#include "tests/desktop/loader/loaderTestSupport.h"

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

class StashTest : public LoaderTest {};

std::vector<std::string> pathsOf(const std::vector<WorkingFileChange>& files)
{
    std::vector<std::string> paths;
    for (const WorkingFileChange& file : files)
        paths.push_back(file.path);
    return paths;
}

} // namespace

TEST_F(StashTest, EachStashKeepsItsOwnNumber)
{
    auto repo = sandbox.makeRepo("repo");
    for (const char* file : {"a.txt", "b.txt", "c.txt"})
        sandbox.writeFile(repo, file, "base\n");
    sandbox.commitAll(repo, "base commit");

    sandbox.writeFile(repo, "a.txt", "default\n");
    sandbox.git(repo, {"stash", "push", "-q"});
    sandbox.writeFile(repo, "b.txt", "named\n");
    sandbox.git(repo, {"stash", "push", "-q", "-m", "with: colon"});
    sandbox.writeFile(repo, "u.txt", "untracked\n");
    // u.txt is the only change at this point, so without -u git would find nothing to stash.
    sandbox.git(repo, {"stash", "push", "-q", "-u"});
    // A stash whose reflog message is empty: it must not shift the numbers of the others.
    sandbox.writeFile(repo, "c.txt", "empty message\n");
    // "stash create" only makes the commit and prints its id; it changes neither the stash list
    // nor the working tree. That is why the id is stored in a second step and c.txt is checked out
    // again by hand.
    std::string created(vantor::desktop::trimView(sandbox.git(repo, {"stash", "create"})));
    sandbox.git(repo, {"stash", "store", "-m", "", created});
    sandbox.git(repo, {"checkout", "-q", "--", "c.txt"});

    auto stashes = run(loader.loadStashes(repo));
    ASSERT_TRUE(stashes.has_value());
    ASSERT_EQ(stashes->size(), 4u);
    struct Expected { const char* branch; std::string message; std::vector<std::string> files; };
    std::string baseSubject = sandbox.revParse(repo, "HEAD").substr(0, 7) + " base commit";
    // The newest stash is number 0, so this is the reverse of the order above. git writes "WIP on
    // main: 1234567 base commit" by default and "On main: with: colon" for a named stash, so only
    // the first colon may separate branch and message.
    const Expected expected[] = {
        {"", "", {"c.txt"}},
        {"main", baseSubject, {"u.txt"}},
        {"main", "with: colon", {"b.txt"}},
        {"main", baseSubject, {"a.txt"}},
    };
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const StashEntry& entry = (*stashes)[n];
        EXPECT_EQ(entry.index, n);
        EXPECT_EQ(entry.ref, "stash@{" + std::to_string(n) + "}");
        EXPECT_EQ(entry.hash, sandbox.revParse(repo, entry.ref));
        EXPECT_EQ(entry.branch, expected[n].branch);
        EXPECT_EQ(entry.message, expected[n].message);
        EXPECT_EQ(entry.date.size(), 25u) << entry.date; // 2023-11-14T22:20:20+00:00

        auto files = run(loader.loadStashFiles(repo, entry.index));
        ASSERT_TRUE(files.has_value());
        EXPECT_EQ(pathsOf(*files), expected[n].files);
    }

    auto untracked = run(loader.loadStashFiles(repo, 1));
    EXPECT_EQ((*untracked)[0].status, 'A');
    EXPECT_EQ((*untracked)[0].added, 1);
    // In the file list u.txt is an ordinary added file; the untracked flag is set only on the
    // extent of its diff, checked further down.
    EXPECT_FALSE((*untracked)[0].untracked);

    auto named = run(loader.loadStashFiles(repo, 2));
    EXPECT_EQ((*named)[0].status, 'M');
    // "base" became "named", which counts as one line added and one removed.
    EXPECT_EQ((*named)[0].added, 1);
    EXPECT_EQ((*named)[0].removed, 1);
    auto diff = run(loader.loadStashFileDiff(repo, 2, "b.txt"));
    ASSERT_TRUE(diff.has_value());
    EXPECT_NE(diff->text.find("+named"), std::string::npos);
    EXPECT_FALSE(diff->extent.untracked);
    // The untracked part is not in the stash's first-parent diff: it comes
    // from the third parent, as a file that a pop would add.
    auto untrackedDiff = run(loader.loadStashFileDiff(repo, 1, "u.txt"));
    ASSERT_TRUE(untrackedDiff.has_value());
    EXPECT_NE(untrackedDiff->text.find("new file mode"), std::string::npos) << untrackedDiff->text;
    EXPECT_NE(untrackedDiff->text.find("+untracked"), std::string::npos) << untrackedDiff->text;
    EXPECT_TRUE(untrackedDiff->extent.untracked);
    // A stash without untracked files has no third parent to fall back on.
    EXPECT_EQ(run(loader.loadStashFileDiff(repo, 2, "u.txt"))->text, "");

    EXPECT_EQ(*run(loader.loadStashCount(repo)), 4);
}

TEST_F(StashTest, NoStashesAndUnknownNumbers)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 1);
    EXPECT_EQ(*run(loader.loadStashCount(repo)), 0);
    EXPECT_TRUE(run(loader.loadStashes(repo))->empty());
    // A number beyond the list yields an empty result, not an error.
    auto files = run(loader.loadStashFiles(repo, 3));
    ASSERT_TRUE(files.has_value());
    EXPECT_TRUE(files->empty());
    EXPECT_EQ(run(loader.loadStashFileDiff(repo, 3, "a.txt"))->text, "");

    // Missing git must be reported as an error by all four stash queries, so it cannot be mistaken
    // for a repository without stashes.
    GitRepoLoader noGit({}, {});
    EXPECT_EQ(run(noGit.loadStashes(repo)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadStashCount(repo)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadStashFiles(repo, 0)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadStashFileDiff(repo, 0, "a")).error(), GitError::gitNotFound);
}
