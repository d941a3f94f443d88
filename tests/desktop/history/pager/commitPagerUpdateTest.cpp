#include "tests/desktop/history/pager/pagerTestSupport.h"
#include "tests/support/history/historyRepoGenerator.h"
#include "tests/support/historyBuilder.h"
#include "tests/support/process.h"
#include "tests/support/threadAllocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using vantor::testing::PagerTest;
using vantor::testing::gitLogIds;

namespace {

/**
 * The history page's part after a git operation: HEAD moved or not, the
 * pager is told, and when everything has settled its rows must be what a
 * fresh `git log --all` prints.
 */
class CommitPagerUpdate : public PagerTest {
protected:
    void SetUp() override
    {
        repo = sandbox.makeRepo("repo");
        // Side branches whose commits are older than main's newest ones, and
        // one that was merged: a history whose order a partial re-read gets wrong.
        vantor::testing::HistoryBuilder(sandbox, repo)
            .commits(2, "main")
            .branch("topic")
            .branch("old")
            .on("topic").commit("t", "1", "topic 1")
            .on("old").commit("o", "1", "old 1")
            .on("main").commit("m", "3", "main 3")
            .on("topic").commit("t", "2", "topic 2")
            .on("main").commit("m", "4", "main 4").merge("old", "Merge old").commit("m", "5", "main 5");
        open(repo);
        ASSERT_EQ(rows(), gitLogIds(sandbox, repo));
    }

    /** What the history page does after an operation: HEAD moved, or only the refs may have. */
    void afterOperation(const std::string& headBefore)
    {
        std::string headAfter = sandbox.headId(repo);
        if (headAfter != headBefore)
            pager->updateFrom(headBefore, headAfter);
        else
            pager->reloadRefMap();
        ASSERT_TRUE(settle());
    }

    /** A generated linear history of `count` commits, each tagged "release/<n>"; its ids in git log's order. */
    std::vector<std::string> makeEveryCommitTagged(const std::filesystem::path& where, std::size_t count)
    {
        vantor::testing::HistoryShape shape;
        shape.commits = count;
        shape.tags = 0;
        vantor::testing::generateHistory(where, shape);
        std::vector<std::string> ids = gitLogIds(sandbox, where);
        EXPECT_EQ(ids.size(), count);
        std::string tags;
        for (std::size_t i = 0; i < ids.size(); ++i)
            tags += "create refs/tags/release/" + std::to_string(i) + " " + ids[i] + "\n";
        EXPECT_EQ(vantor::testing::runProcess({"git", "-C", where.string(), "update-ref", "--stdin"}, {}, {}, tags).exitCode, 0);
        return ids;
    }

    /**
     * `count` commits on the checked-out branch, each writing `prefix`.txt,
     * from one fast-import, then checked out: a git run or three each took
     * most of the test on a busy machine.
     */
    void importCommitsOnTheBranch(int count, const std::string& prefix)
    {
        const std::string branch = vantor::testing::trimmed(sandbox.git(repo, {"symbolic-ref", "HEAD"}));
        std::string stream;
        for (int i = 0; i < count; ++i) {
            const std::string text = prefix + " " + std::to_string(i + 1) + "\n";
            const std::string signature = "Vantor Test <test@vantor.invalid> " + std::to_string(sandbox.clock()) + " +0000\n";
            sandbox.setClock(sandbox.clock() + 60); // as a git run of the sandbox moves it
            stream += "commit " + branch + "\nauthor " + signature + "committer " + signature + "data "
                + std::to_string(text.size()) + "\n" + text + (i == 0 ? "from " + branch + "^0\n" : "") + "M 100644 inline "
                + prefix + ".txt\ndata " + std::to_string(text.size()) + "\n" + text + "\n";
        }
        const auto imported = vantor::testing::runProcess({"git", "-C", repo.string(), "fast-import", "--quiet"}, {}, {}, stream);
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        sandbox.git(repo, {"reset", "-q", "--hard"});
    }

    /** A root commit no ref reaches yet, with HEAD's tree. */
    std::string commitOutsideTheHistory(const std::filesystem::path& where, const std::string& message)
    {
        return vantor::testing::trimmed(sandbox.git(where, {"commit-tree", "-m", message, "HEAD^{tree}"}));
    }

    std::filesystem::path repo;
};

} // namespace

TEST_F(CommitPagerUpdate, RowsEqualAFreshStreamAfterEachOperation)
{
    // How the pager should catch up: git listing only what the old rows lack
    // (spliced at the merge base), or the whole history read again.
    enum class Path { Any, Spliced, ReadWhole };
    struct Step {
        const char* what;
        std::function<void()> run;
        Path path = Path::Any;
    };
    const std::vector<Step> steps = {
        {"a new commit", [&] { sandbox.commitFile(repo, "m", "6", "main 6"); }, Path::Spliced},
        {"an amend", [&] { sandbox.git(repo, {"commit", "-q", "--amend", "-m", "main 6, amended"}); }, Path::Spliced},
        {"reset --hard", [&] { sandbox.git(repo, {"reset", "-q", "--hard", "HEAD~2"}); }},
        {"a checkout", [&] { sandbox.checkout(repo, "topic"); }},
        {"a commit on the checked-out branch", [&] { sandbox.commitFile(repo, "t", "3", "topic 3"); }, Path::Spliced},
        // More than git's newest commits asked for beside the restream: asked again.
        {"seventy new commits at once", [&] { importCommitsOnTheBranch(70, "pulled"); }, Path::Spliced},
        {"a new branch", [&] { sandbox.branch(repo, "fresh", "HEAD~1"); }},
        {"a new branch with a commit", [&] {
             sandbox.git(repo, {"checkout", "-q", "-b", "spike", "main~3"});
             sandbox.commitFile(repo, "s", "1", "spike 1");
         }, Path::Spliced},
        {"a merge of another branch", [&] {
             sandbox.checkout(repo, "main");
             sandbox.git(repo, {"merge", "-q", "--no-ff", "-m", "Merge topic", "topic"});
         }, Path::Spliced},
        {"a deleted branch", [&] { sandbox.git(repo, {"branch", "-q", "-D", "topic"}); }},
        {"a deleted branch already merged", [&] { sandbox.git(repo, {"branch", "-q", "-D", "old"}); }},
        {"a detached HEAD commit left behind", [&] {
             sandbox.git(repo, {"checkout", "-q", "--detach", "main"});
             sandbox.commitFile(repo, "d", "1", "detached 1");
         }, Path::Spliced},
        {"back on a branch", [&] { sandbox.checkout(repo, "main"); }},
        // Dated before commits the old rows hold below the merge base: git
        // prints it among them, so the old rows cannot simply follow it.
        {"a commit dated in the past", [&] {
             sandbox.setClock(sandbox.clock() - 3600 * 24);
             sandbox.commitFile(repo, "p", "1", "dated yesterday");
             sandbox.setClock(sandbox.clock() + 3600 * 48);
         }, Path::ReadWhole},
        // Now its parent is printed above it: a splice at it would lose the parent.
        {"a commit on top of the one dated in the past", [&] { sandbox.commitFile(repo, "p", "2", "on top"); },
         Path::ReadWhole},
        {"a merge moving two refs", [&] {
             sandbox.git(repo, {"checkout", "-q", "-b", "side", "main~4"});
             sandbox.commitFile(repo, "q", "1", "side 1");
             sandbox.checkout(repo, "main");
             sandbox.git(repo, {"merge", "-q", "--no-ff", "-m", "Merge side", "side"});
             sandbox.git(repo, {"branch", "-q", "-f", "spike", "side"});
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::string head = sandbox.headId(repo);
        int streams = loader.streamsStarted;
        int fromBase = loader.streamsFromBase;
        step.run();
        afterOperation(head);
        EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
        EXPECT_EQ(pager->rowCount(), pager->indexedCount());
        int whole = (loader.streamsStarted - streams) - (loader.streamsFromBase - fromBase);
        if (step.path == Path::Spliced) {
            std::string base = sandbox.git(repo, {"merge-base", head, sandbox.headId(repo)});
            base.erase(base.find_last_not_of('\n') + 1);
            ASSERT_FALSE(loader.lastExcluded.empty());
            EXPECT_EQ(loader.lastExcluded.front(), base) << "the last restream left out the merge base's history";
            // The restream above the old HEAD starts beside the merge base and
            // is stopped when another commit is the merge base.
            EXPECT_EQ(loader.streamsFromBase - fromBase, base == head ? 1 : 2);
            EXPECT_EQ(whole, 0) << "git listed only the commits the old rows lack";
        } else if (step.path == Path::ReadWhole) {
            EXPECT_EQ(whole, 1);
        }
    }
    EXPECT_EQ(table->emptied, 0) << "no update emptied the table";
}

// Git would otherwise walk from every old tag down to the merge base to learn
// that none of them has anything new: the tips that did not move are left out.
TEST_F(CommitPagerUpdate, ASpliceLeavesOutTheHistoryOfTipsThatDidNotMove)
{
    sandbox.git(repo, {"tag", "v1", "main~3"});
    sandbox.git(repo, {"branch", "-q", "-f", "old", "main~2"});
    std::string head = sandbox.headId(repo);
    afterOperation(head);
    std::string tagged = sandbox.revParse(repo, "v1");
    std::string moved = sandbox.revParse(repo, "old");

    sandbox.commitFile(repo, "m", "6", "main 6");
    sandbox.git(repo, {"branch", "-q", "-f", "old", "main~1"});
    afterOperation(head);
    ASSERT_EQ(rows(), gitLogIds(sandbox, repo));
    const std::vector<std::string>& excluded = loader.lastExcluded;
    ASSERT_FALSE(excluded.empty()) << "the history was spliced";
    EXPECT_EQ(excluded.front(), head) << "the merge base";
    EXPECT_NE(std::find(excluded.begin(), excluded.end(), tagged), excluded.end()) << "the tag that did not move";
    EXPECT_EQ(std::find(excluded.begin(), excluded.end(), moved), excluded.end()) << "a branch that moved away";
}

// A branch newer than HEAD that reaches far below it: git lists the new
// commit and the branch's rows above the merge base, not the branch's whole
// history again.
TEST_F(CommitPagerUpdate, ARestreamStopsAtTheKeptRowsBelowTheMergeBase)
{
    auto deep = sandbox.makeRepo("deep");
    vantor::testing::HistoryBuilder(sandbox, deep)
        .commits(1, "main")
        .branch("long")
        .on("long").commits(20, "long")
        .on("main").commit("m", "2", "main 2").commit("m", "3", "main 3")
        .on("long").commit("l", "21", "long 21");
    sandbox.checkout(deep, "main");
    open(deep);
    const std::string head = sandbox.headId(deep);
    ASSERT_EQ(pager->rowOf(sandbox.revParse(deep, "long")), 0u) << "above the merge base to come";
    ASSERT_GT(*pager->rowOf(sandbox.revParse(deep, "long~1")), *pager->rowOf(head)) << "the rest of it below";

    sandbox.commitFile(deep, "m", "4", "main 4");
    const int streams = loader.streamsStarted;
    pager->updateFrom(head, sandbox.headId(deep));
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows(), gitLogIds(sandbox, deep));
    EXPECT_EQ(loader.streamsStarted - streams, 1) << "spliced, not read whole";
    EXPECT_EQ(loader.commitsFromBase, 2u) << "the new commit and the branch's newest";
}

// The refs a splice read to list the new commits are the labels of its rows:
// git is not asked for them again.
TEST_F(CommitPagerUpdate, ASplicesRefsLabelItsRows)
{
    std::string head = sandbox.headId(repo);
    sandbox.commitFile(repo, "m", "6", "main 6");
    sandbox.git(repo, {"tag", "fresh"});
    int refMaps = loader.refMapsStarted;
    int streams = loader.streamsStarted;
    afterOperation(head);
    ASSERT_EQ(rows(), gitLogIds(sandbox, repo));
    EXPECT_EQ(loader.streamsStarted - streams, 1);
    EXPECT_EQ(loader.streamsFromBase, 1) << "spliced";
    EXPECT_EQ(pager->commitAt(0)->branches, std::vector<std::string> {"main"});
    EXPECT_EQ(pager->commitAt(0)->tags, std::vector<std::string> {"fresh"});
    EXPECT_TRUE(pager->commitAt(1)->branches.empty()) << "main left it";
    EXPECT_EQ(loader.refMapsStarted - refMaps, 1) << "read once, by the splice";
}

// The refs take git about as long as the restream on a large history: the
// restream and git's newest commits start without waiting for them.
TEST_F(CommitPagerUpdate, TheRestreamAndTheNewestCommitsDoNotWaitForTheRefs)
{
    std::string head = sandbox.headId(repo);
    sandbox.commitFile(repo, "m", "6", "main 6");
    const int pages = loader.pagesStarted;
    const int refMaps = loader.refMapsStarted;
    const int streams = loader.streamsStarted;
    loader.refMapsWait = true;
    pager->updateFrom(head, sandbox.headId(repo));
    const bool startedBeside = runUntil([&] {
        return loader.refMapsStarted > refMaps && loader.streamsFromBase == 1 && loader.pagesStarted > pages;
    });
    loader.refMapsWait = false;
    ASSERT_TRUE(startedBeside) << "the restream and the newest commits waited for the refs";
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
    EXPECT_EQ(loader.streamsStarted - streams, 1) << "spliced, not read whole";
    EXPECT_EQ(pager->commitAt(0)->branches, std::vector<std::string> {"main"});
}

// After a commit the old HEAD is the merge base: git lists the commits above
// it while the merge base is still being asked for.
TEST_F(CommitPagerUpdate, TheRestreamAboveTheOldHeadDoesNotWaitForTheMergeBase)
{
    std::string head = sandbox.headId(repo);
    sandbox.commitFile(repo, "m", "6", "main 6");
    const int mergeBases = loader.mergeBasesStarted;
    const int streams = loader.streamsStarted;
    loader.mergeBasesWait = true;
    pager->updateFrom(head, sandbox.headId(repo));
    const bool startedBeside = runUntil([&] { return loader.mergeBasesStarted > mergeBases && loader.streamsFromBase == 1; });
    loader.mergeBasesWait = false;
    ASSERT_TRUE(startedBeside) << "the restream waited for the merge base";
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
    EXPECT_EQ(loader.streamsStarted - streams, 1) << "the restream above the old HEAD was kept";
    EXPECT_EQ(loader.lastExcluded.front(), head);
}

// After an amend the old HEAD is not the merge base: the restream above it is
// stopped, not waited for, and git lists the commits above the real one.
TEST_F(CommitPagerUpdate, ARestreamAboveAnOldHeadThatIsNotTheMergeBaseIsStopped)
{
    std::string head = sandbox.headId(repo);
    sandbox.git(repo, {"commit", "-q", "--amend", "-m", "main 5, amended"});
    const int cancelled = loader.cancelledQueries;
    loader.holdStreamsFromBase = 1; // the restream above the old HEAD would never end by itself
    pager->updateFrom(head, sandbox.headId(repo));
    ASSERT_TRUE(settle()) << "the splice waited for a restream it could not use";
    EXPECT_EQ(loader.holdStreamsFromBase, 0);
    EXPECT_EQ(loader.cancelledQueries - cancelled, 1);
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
    EXPECT_EQ(loader.streamsFromBase, 2);
    EXPECT_EQ(loader.lastExcluded.front(), sandbox.revParse(repo, "HEAD~1")) << "the merge base";
}

// The restream, started before the refs are in, leaves out every old tip
// below the merge base. One that no ref names any more may still be
// reachable through a new commit: git is asked again with it, and the
// splice keeps it.
TEST_F(CommitPagerUpdate, AnOldTipThatLostItsRefButIsStillReachableKeepsItsRow)
{
    auto sided = sandbox.makeRepo("sided");
    vantor::testing::HistoryBuilder(sandbox, sided)
        .commits(1, "main")
        .branch("side")
        .on("side").commit("s", "1", "side 1")
        .on("main").commit("m", "2", "main 2").commit("m", "3", "main 3");
    open(sided);
    const std::string head = sandbox.headId(sided);
    const std::string sideTip = sandbox.revParse(sided, "side");
    ASSERT_GT(*pager->rowOf(sideTip), 0u) << "below the merge base to come";

    sandbox.git(sided, {"checkout", "-q", "-b", "extended", "side"});
    sandbox.commitFile(sided, "s", "2", "side 2");
    sandbox.checkout(sided, "main");
    sandbox.git(sided, {"branch", "-q", "-D", "side"});
    sandbox.commitFile(sided, "m", "4", "main 4");
    const int streams = loader.streamsStarted;
    const int fromBase = loader.streamsFromBase;
    pager->updateFrom(head, sandbox.headId(sided));
    ASSERT_TRUE(settle());

    EXPECT_EQ(rows(), gitLogIds(sandbox, sided));
    EXPECT_GT(loader.streamsFromBase - fromBase, 0);
    EXPECT_EQ(loader.streamsStarted - streams, loader.streamsFromBase - fromBase) << "spliced, never read whole";
    EXPECT_EQ(loader.lastExcluded, std::vector<std::string> {head}) << "the tip no ref names was listed again";
}

// A branch whose newest commit sat above the merge base and whose older one
// below it is deleted as HEAD moves: both commits leave the history, the one
// below the merge base too.
TEST_F(CommitPagerUpdate, ABranchDeletedAsHeadMovesTakesItsOlderCommitsAlong)
{
    auto gone = sandbox.makeRepo("gone");
    vantor::testing::HistoryBuilder(sandbox, gone)
        .commits(1, "main")
        .branch("gone")
        .on("gone").commit("g", "1", "gone 1")
        .on("main").commit("m", "2", "main 2").commit("m", "3", "main 3")
        .on("gone").commit("g", "2", "gone 2");
    sandbox.checkout(gone, "main");
    open(gone);
    const std::string head = sandbox.headId(gone);
    const std::string older = sandbox.revParse(gone, "gone~1");
    ASSERT_EQ(pager->rowOf(sandbox.revParse(gone, "gone")), 0u) << "above the merge base to come";
    ASSERT_GT(*pager->rowOf(older), *pager->rowOf(head)) << "below it";

    sandbox.git(gone, {"branch", "-q", "-D", "gone"});
    sandbox.commitFile(gone, "m", "4", "main 4");
    pager->updateFrom(head, sandbox.headId(gone));
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows(), gitLogIds(sandbox, gone));
    EXPECT_FALSE(pager->rowOf(older));
}

TEST_F(CommitPagerUpdate, LabelsFollowTheRefs)
{
    std::string head = sandbox.headId(repo);
    sandbox.branch(repo, "label", "HEAD~1");
    afterOperation(head);
    EXPECT_EQ(pager->commitAt(*pager->rowOf(sandbox.revParse(repo, "HEAD~1")))->branches,
              std::vector<std::string> {"label"});
    EXPECT_EQ(loader.streamsStarted, 1) << "a branch on a commit already shown needs no new stream";
}

// A repository with thousands of refs, its refs read again after an
// operation: the rows take the new labels, and the UI thread neither copies
// the refs it showed before (the check of the tips only reads them) nor
// frees them one by one. Either costs it a block or more a ref.
TEST_F(CommitPagerUpdate, RefsReadAgainOnARepositoryOfThousandsOfRefsRelabelTheRowsWithoutCopyingThem)
{
    constexpr std::size_t tagged = 3000;
    auto many = sandbox.makeRepo("many-refs");
    const std::vector<std::string> ids = makeEveryCommitTagged(many, tagged);
    open(many);
    const auto labelsOf = [&](std::size_t i) { return *pager->commitAt(*pager->rowOf(ids[i])); };
    ASSERT_EQ(labelsOf(7).tags, std::vector<std::string> {"release/7"});
    ASSERT_TRUE(labelsOf(7).branches.empty());

    sandbox.branch(many, "outside", ids[7]);
    const int streams = loader.streamsStarted;
    vantor::testing::ThreadAllocationCount onUiThread; // the test thread runs what the pager posts
    pager->reloadRefMap();
    ASSERT_TRUE(settle()); // until the refs are read and applied
    // Relabelling the visible rows takes a couple of hundred.
    EXPECT_LT(onUiThread.allocations(), tagged / 4);
    EXPECT_LT(onUiThread.frees(), tagged / 4);
    EXPECT_EQ(labelsOf(7).branches, std::vector<std::string> {"outside"});
    EXPECT_EQ(labelsOf(7).tags, std::vector<std::string> {"release/7"});
    EXPECT_EQ(labelsOf(tagged - 1).tags, std::vector<std::string> {"release/" + std::to_string(tagged - 1)});
    EXPECT_EQ(loader.streamsStarted, streams) << "a branch on a commit already shown needs no new stream";
}

// Thousands of ref tips are checked against the rows in steps between the UI
// thread's other work. A tip made outside the history, or one whose branch
// was deleted, is caught in whichever step looks at it.
TEST_F(CommitPagerUpdate, RefsThatMovedAmongThousandsOfRefsHaveTheHistoryReadAgain)
{
    auto many = sandbox.makeRepo("many-refs");
    makeEveryCommitTagged(many, 3000);
    const std::string orphan = commitOutsideTheHistory(many, "made outside");
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a branch made outside on a commit of its own", [&] { sandbox.git(many, {"branch", "outside", orphan}); }},
        {"that branch deleted", [&] { sandbox.git(many, {"branch", "-q", "-D", "outside"}); }},
    };
    open(many);
    for (const auto& change : cases) {
        SCOPED_TRACE(change.what);
        const int streams = loader.streamsStarted;
        change.change();
        pager->reloadRefMap();
        ASSERT_TRUE(settle());
        EXPECT_GT(loader.streamsStarted, streams) << "the history is read again";
        EXPECT_EQ(rows(), gitLogIds(sandbox, many));
    }
}

// Refs read twice in a row, both answers applied before the first's check
// has looked at every tip: the second check still looks for the tips the
// first had not looked for yet. A branch deleted between the two leaves no
// row of a commit git no longer lists.
TEST_F(CommitPagerUpdate, RefsAppliedWhileTheCheckOfTheRefsBeforeRunsStillCatchADeletedBranch)
{
    auto many = sandbox.makeRepo("many-refs");
    makeEveryCommitTagged(many, 6000);
    sandbox.git(many, {"branch", "outside", commitOutsideTheHistory(many, "made outside")});
    open(many);
    ASSERT_EQ(rows(), gitLogIds(sandbox, many));

    sandbox.git(many, {"branch", "-q", "-D", "outside"});
    const int streams = loader.streamsStarted;
    pager->reloadRefMap();
    pager->reloadRefMap();
    ASSERT_TRUE(ui.waitFor(2)) << "both ref maps answered";
    ui.drain(); // applies both: the first check's next step is queued behind
    ASSERT_TRUE(settle());
    EXPECT_GT(loader.streamsStarted, streams) << "the history is read again";
    EXPECT_EQ(rows(), gitLogIds(sandbox, many));
}

// The table keeps its rows while the history is read again, and changes them
// in one step when the new history is complete.
TEST_F(CommitPagerUpdate, TheTableKeepsItsRowsDuringAnUpdate)
{
    std::string head = sandbox.headId(repo);
    std::vector<std::string> before = rows();
    sandbox.commitFile(repo, "m", "6", "main 6");
    loader.gate.close();
    pager->updateFrom(head, sandbox.headId(repo));
    ASSERT_TRUE(runUntil([&] { return loader.streamsStarted == 2 && ui.size() == 0; }));
    EXPECT_TRUE(pager->isUpdating());
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(table->widgetAt(0)->commit);
    int relayouts = table->relayouts;

    auto answer = std::make_shared<std::optional<std::expected<std::size_t, std::error_code>>>();
    pager->rowIndexFor("HEAD", [answer](auto result) { *answer = result; });
    loader.gate.open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
    EXPECT_EQ(table->relayouts, relayouts + 1);
    EXPECT_EQ(table->widgetAt(0)->commit->subject, "main 6");
    ASSERT_TRUE(*answer) << "a jump to the new HEAD waits for the update";
    EXPECT_EQ(**answer, 0u);
}

TEST_F(CommitPagerUpdate, ANewerUpdateSupersedesOneInFlight)
{
    std::string first = sandbox.headId(repo);
    sandbox.commitFile(repo, "m", "6", "main 6");
    std::string second = sandbox.headId(repo);
    loader.gate.close();
    pager->updateFrom(first, second);
    ASSERT_TRUE(runUntil([&] { return loader.streamsStarted == 2; }));
    sandbox.commitFile(repo, "m", "7", "main 7");
    pager->updateFrom(second, sandbox.headId(repo));
    loader.gate.open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
}

TEST_F(CommitPagerUpdate, HeadMovingWhileTheFirstStreamRunsStartsOver)
{
    auto other = sandbox.makeRepo("other");
    sandbox.makeCommits(other, 3);
    loader.gate.close();
    pager->resetAndRestream(other, "--all");
    ASSERT_TRUE(runUntil([&] { return loader.streamsStarted == 2; }));
    std::string head = sandbox.headId(other);
    sandbox.commitFile(other, "x", "y", "new while streaming");
    pager->updateFrom(head, sandbox.headId(other));
    EXPECT_EQ(resets, 3);
    loader.gate.open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows(), gitLogIds(sandbox, other));
}

// A commit made while the history streamed is missing from it: the tip check
// after the stream reads the history again.
TEST_F(CommitPagerUpdate, RefsThatAdvancedDuringTheStreamAreCaughtUp)
{
    loader.gate.close();
    pager->resetAndRestream(repo, "--all");
    ASSERT_TRUE(runUntil([&] { return loader.streamsStarted == 2; }));
    sandbox.git(repo, {"checkout", "-q", "-b", "during", "main~2"});
    sandbox.commitFile(repo, "d", "1", "made during the stream");
    loader.gate.open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
}

// A repository whose git log stops at a missing object never lists some of
// its ref tips. Reading it again once is worth it; every refresh is not.
TEST_F(CommitPagerUpdate, AHistoryThatStopsEarlyIsReadAgainOnlyOnce)
{
    auto broken = sandbox.makeRepo("broken");
    auto ids = sandbox.makeCommits(broken, 4);
    sandbox.git(broken, {"tag", "deep", ids[0]});
    std::string missing = ids[1];
    std::filesystem::remove(broken / ".git/objects" / missing.substr(0, 2) / missing.substr(2));
    ASSERT_NE(sandbox.tryGit(broken, {"log", "--all", "--format=%H"}).exitCode, 0);

    int streamsBefore = loader.streamsStarted;
    open(broken);
    EXPECT_EQ(pager->rowCount(), pager->indexedCount());
    EXPECT_LT(pager->indexedCount(), 4u);
    int streamsAfterOpen = loader.streamsStarted - streamsBefore;
    EXPECT_LE(streamsAfterOpen, 2);
    for (int refresh = 0; refresh < 3; ++refresh) {
        pager->reloadRefMap();
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(loader.streamsStarted - streamsBefore, streamsAfterOpen);
}
