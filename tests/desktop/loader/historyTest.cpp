/*
 * Checks the loader's history queries, from ref maps, labels and ref resolution to counts, pages,
 * ranges and rebase steps, against real repositories that each test builds with git commands in a
 * sandbox. Expected values come from git itself, through the ids that makeCommits and commitFile
 * return or revParse looks up, so no hash is fixed in the tests. Each query is a coroutine that
 * run drives to its result before the next assertion. Several tests share one repository across
 * many assertions, so the order of checkouts, tags and pack steps decides what later queries see.
 */
#include "desktop/git/gitOutputParsers.h"

#include "tests/desktop/loader/loaderTestSupport.h"

#include <fstream>

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

// Helpers on top of LoaderTest, which supplies the sandbox, the loader and run.
class HistoryTest : public LoaderTest {
protected:
    // Asks git for the id and parses it into the key type of the ref maps. The parse result is
    // dereferenced unchecked, so rev must name an object that exists in repo.
    PartialSHA1 idOf(const std::filesystem::path& repo, std::string_view rev)
    {
        return *parsePartialSHA1(sandbox.revParse(repo, rev));
    }

    // Builds the text from pointer and length, so it doesn't rely on a terminating zero after the
    // id.
    static std::string idText(const CommitRow& row) { return std::string(row.id.data(), row.id.size()); }
};

} // namespace

TEST_F(HistoryTest, RefMapGroupsEveryRefByItsCommit)
{
    auto origin = sandbox.makeBareRepo("origin.git");
    auto seed = sandbox.cloneRepo(origin, "seed");
    sandbox.makeCommits(seed, 2);
    sandbox.git(seed, {"push", "-q", "origin", "main"});
    auto repo = sandbox.cloneRepo(origin, "repo");
    // feature/b is created before feature/a, yet the assertions expect a before b: the order comes
    // from the listing, not from creation.
    sandbox.branch(repo, "feature/b", "HEAD~1");
    sandbox.branch(repo, "feature/a", "HEAD~1");
    sandbox.git(repo, {"tag", "light", "HEAD~1"});
    sandbox.git(repo, {"tag", "-a", "-m", "annotated", "ann"});
    // Together with nested2 this makes a chain of tag objects, nested2 to nested to ann to the
    // HEAD commit, so filing it under HEAD takes three peels.
    sandbox.git(repo, {"tag", "-a", "-m", "tag of a tag", "nested", "ann"});
    sandbox.git(repo, {"tag", "-a", "-m", "and of that", "nested2", "nested"});
    sandbox.git(repo, {"tag", "-a", "-m", "older", "old-nested", "light"}); // "light" is lightweight: one level
    sandbox.git(repo, {"tag", "-a", "-m", "old release", "old", "HEAD~1"});
    // Points at the tag object of "old", not at its commit. This two-level chain is what tells
    // full peeling from one-level peeling in the checks further down.
    sandbox.git(repo, {"tag", "-a", "-m", "approved", "old-approved", "old"});
    // The next tags end at a tree or a blob, directly or through one or two tag objects. The ref
    // map must drop them, while the labels file the tree ones under the tree's id.
    sandbox.git(repo, {"tag", "treetag", "HEAD^{tree}"});
    sandbox.git(repo, {"tag", "-a", "-m", "a tree", "anntree", "HEAD^{tree}"});
    sandbox.git(repo, {"tag", "-a", "-m", "a tag of a tree", "nestedtree", "anntree"});
    sandbox.git(repo, {"tag", "-a", "-m", "a blob", "annblob", "HEAD:commit.txt"});
    sandbox.git(repo, {"tag", "-a", "-m", "a tag of a blob", "nestedblob", "annblob"});
    sandbox.writeFile(repo, "x.txt", "stashed\n");
    // A plain stash push skips untracked files, so without this add there would be nothing to
    // stash and no third commit in the map.
    sandbox.git(repo, {"add", "x.txt"});
    sandbox.git(repo, {"stash", "push", "-q"});

    auto refs = run(loader.loadRefMap(repo));
    ASSERT_TRUE(refs.has_value());
    ASSERT_EQ(refs->size(), 3u); // HEAD, HEAD~1 and the stash commit; tags of trees and blobs add nothing
    // head and parent refer into this map, which lives to the end of the test. The loop below
    // reuses the name refs for its own variable but still compares against these two.
    const CommitRefs& head = refs->at(idOf(repo, "HEAD"));
    EXPECT_EQ(head.branches, std::vector<std::string>{"main"});
    EXPECT_EQ(head.remoteBranches, std::vector<std::string>{"origin/main"}); // origin/HEAD left out
    // Peeled to the commit, through tags of tags, in git's order.
    EXPECT_EQ(head.tags, (std::vector<std::string>{"ann", "nested", "nested2"}));
    const CommitRefs& parent = refs->at(idOf(repo, "HEAD~1"));
    EXPECT_EQ(parent.branches, (std::vector<std::string>{"feature/a", "feature/b"}));
    EXPECT_EQ(parent.tags, (std::vector<std::string>{"light", "old", "old-approved", "old-nested"}));
    // The stash commit has an entry of its own although no branch, remote branch or tag list names
    // it.
    const CommitRefs& stash = refs->at(idOf(repo, "stash@{0}"));
    EXPECT_TRUE(stash.branches.empty() && stash.remoteBranches.empty() && stash.tags.empty());

    // The labels: every ref under what it names, an annotated tag under what
    // it finally tags, as the ref map files them; whether the refs are loose
    // or packed (where git keeps the peeled id beside the tag's).
    for (const char* refs : {"loose", "packed"}) {
        SCOPED_TRACE(refs);
        // Packing isn't undone, so the loose pass has to come first. The string_view makes this
        // compare text instead of pointers.
        if (refs == std::string_view("packed"))
            sandbox.git(repo, {"pack-refs", "--all"});
        auto labels = run(loader.loadRefLabels(repo));
        ASSERT_TRUE(labels.has_value());
        EXPECT_EQ(labels->at(idOf(repo, "HEAD")).branches, std::vector<std::string>{"main"});
        EXPECT_EQ(labels->at(idOf(repo, "HEAD")).remoteBranches, std::vector<std::string>{"origin/main"});
        EXPECT_EQ(labels->at(idOf(repo, "HEAD")).tags, head.tags) << "tags of tags peeled to the commit";
        EXPECT_EQ(labels->at(idOf(repo, "HEAD~1")).branches, parent.branches);
        EXPECT_EQ(labels->at(idOf(repo, "HEAD~1")).tags, parent.tags);
        EXPECT_EQ(labels->at(idOf(repo, "HEAD^{tree}")).tags, (std::vector<std::string>{"anntree", "nestedtree", "treetag"}));
        // revParse gives the id of the tag object here, since the name isn't peeled.
        EXPECT_FALSE(labels->contains(idOf(repo, "refs/tags/ann"))) << "no label under a tag object";
    }

    // A loose ref git cannot read (written by hand, or cut short) stops
    // show-ref at once: the other refs are still labelled.
    std::filesystem::create_directories(repo / ".git" / "refs" / "heads");
    // The temporary stream is closed at the end of this statement, so the bad ref is on disk
    // before the labels are loaded.
    std::ofstream(repo / ".git" / "refs" / "heads" / "garbage") << "not an object id\n";
    auto labels = run(loader.loadRefLabels(repo));
    ASSERT_TRUE(labels.has_value());
    EXPECT_EQ(labels->at(idOf(repo, "HEAD")).branches, std::vector<std::string>{"main"});
    // old-approved is missing from this list: one peel takes it only as far as the tag object of
    // "old". old-nested stays, because "light" points straight at the commit.
    EXPECT_EQ(labels->at(idOf(repo, "HEAD~1")).tags, (std::vector<std::string>{"light", "old", "old-nested"}));
    EXPECT_EQ(labels->at(idOf(repo, "refs/tags/old")).tags, std::vector<std::string>{"old-approved"})
        << "a tag of a tag peeled one level, until the ref map peels it further";
    std::filesystem::remove(repo / ".git" / "refs" / "heads" / "garbage");

    // A repository without commits gives an empty result, not an error.
    auto none = run(loader.loadRefMap(sandbox.makeRepo("empty")));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    auto noLabels = run(loader.loadRefLabels(sandbox.makeRepo("empty2")));
    ASSERT_TRUE(noLabels.has_value());
    EXPECT_TRUE(noLabels->empty());
}

TEST_F(HistoryTest, ResolveRefAndMergeBase)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 2);
    // side leaves main at its first commit and gains one of its own, so main~1 is the merge base.
    sandbox.branch(repo, "side", "HEAD~1");
    sandbox.checkout(repo, "side");
    sandbox.makeCommits(repo, 1, "side");
    sandbox.git(repo, {"tag", "treetag", "HEAD^{tree}"});
    // An orphan branch starts a new root, so it shares no ancestor with main.
    sandbox.git(repo, {"checkout", "-q", "--orphan", "unrelated"});
    sandbox.commitFile(repo, "u.txt", "u\n", "unrelated root");
    // Has to exist before the queries run, since their log lines are checked at the end.
    LogCapture log(sandbox.path("log.txt"));

    EXPECT_EQ(*run(loader.resolveRef(repo, "side")), sandbox.revParse(repo, "side"));
    EXPECT_EQ(run(loader.resolveRef(repo, "nothing")).error(), GitError::refNotFound);
    // The tag exists but names a tree, which can't be peeled to a commit, so it fails like an
    // unknown name.
    EXPECT_EQ(run(loader.resolveRef(repo, "treetag")).error(), GitError::refNotFound);
    EXPECT_EQ(*run(loader.mergeBase(repo, "main", "side")), sandbox.revParse(repo, "main~1"));
    EXPECT_EQ(run(loader.mergeBase(repo, "main", "unrelated")).error(), GitError::refNotFound);

    std::string text = log.text();
    EXPECT_NE(text.find("resolveRef: 'side' -> " + sandbox.revParse(repo, "side")), std::string::npos);
    EXPECT_NE(text.find("resolveRef: empty output for ref 'nothing' (-> nothing^{commit})"), std::string::npos) << text;
}

TEST_F(HistoryTest, CountsRowsAndPages)
{
    auto repo = sandbox.makeRepo("repo");
    std::vector<std::string> ids = sandbox.makeCommits(repo, 5);
    // ids runs from oldest to newest, so "old" reaches ids[1] and ids[0]: two commits.
    sandbox.branch(repo, "old", ids[1]);

    EXPECT_EQ(*run(loader.totalCommitCount(repo, std::nullopt)), 5u);
    EXPECT_EQ(*run(loader.totalCommitCount(repo, "old")), 2u);
    auto twoRoots = sandbox.makeRepo("two roots");
    sandbox.makeCommits(twoRoots, 2);
    sandbox.git(twoRoots, {"checkout", "-q", "--orphan", "other"});
    sandbox.git(twoRoots, {"commit", "-q", "--allow-empty", "-m", "unrelated"});
    // Two commits on the first branch plus the unrelated root make three.
    EXPECT_EQ(*run(loader.totalCommitCount(twoRoots, "--all")), 3u) << "every ref's history";
    EXPECT_EQ(*run(loader.rowIndexOf(repo, "--all", ids[4], std::nullopt)), 0u);
    // Rows count from the newest at 0: ids[4], ids[3], ids[2], then ids[1] at 3.
    EXPECT_EQ(*run(loader.rowIndexOf(repo, "main", ids[1], std::nullopt)), 3u);
    EXPECT_EQ(run(loader.rowIndexOf(repo, "main", "0000000000000000000000000000000000000000", std::nullopt)).error(),
              GitError::refNotFound);
    // Given the history's count, the same rows from the commits below the one asked for.
    EXPECT_EQ(*run(loader.rowIndexOf(repo, "--all", ids[4], 5)), 0u);
    // ids[1] reaches two commits, itself and ids[0], and 5 - 2 = 3.
    EXPECT_EQ(*run(loader.rowIndexOf(repo, "main", ids[1], 5)), 3u);
    // With a count of 1 the same subtraction would give 1 - 2, below zero, so the given count
    // can't be used.
    EXPECT_EQ(*run(loader.rowIndexOf(repo, "main", ids[1], 1)), 3u) << "a count the refs outgrew: the full walk";
    EXPECT_EQ(run(loader.rowIndexOf(repo, "main", "0000000000000000000000000000000000000000", 5)).error(),
              GitError::refNotFound);

    // A page starts at the named commit itself and goes on to older ones, up to the limit.
    auto page = run(loader.loadCommitPage(repo, ids[3], 2));
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->commits.size(), 2u);
    EXPECT_EQ(page->commits[0].id, *parsePartialSHA1(ids[3]));
    EXPECT_EQ(page->commits[1].id, *parsePartialSHA1(ids[2]));
    // The limit of 200 is far above what is left, so the page holds just the root commit.
    auto root = run(loader.loadCommitPage(repo, ids[0], 200));
    ASSERT_EQ(root->commits.size(), 1u);
    EXPECT_TRUE(root->commits[0].parents.empty());

    auto empty = sandbox.makeRepo("empty");
    // Unlike the ref map, a count without any commit is an error.
    EXPECT_EQ(run(loader.totalCommitCount(empty, std::nullopt)).error(), GitError::commandFailed);
}

TEST_F(HistoryTest, CommitListsOfRanges)
{
    auto repo = sandbox.makeRepo("repo");
    std::vector<std::string> ids = sandbox.makeCommits(repo, 4);
    sandbox.branch(repo, "old", ids[1]);
    auto idsOf = [](const std::vector<CommitRow>& rows) {
        std::vector<std::string> result;
        for (const CommitRow& row : rows)
            result.push_back(idText(row));
        return result;
    };

    // The optional arguments are the start, the end and the limit. With none given, the whole
    // history comes back newest first.
    EXPECT_EQ(idsOf(*run(loader.loadCommits(repo, std::nullopt, std::nullopt, std::nullopt))),
              (std::vector<std::string>{ids[3], ids[2], ids[1], ids[0]}));
    EXPECT_EQ(idsOf(*run(loader.loadCommits(repo, std::nullopt, std::string("old"), std::nullopt))),
              (std::vector<std::string>{ids[1], ids[0]}));
    // The start is exclusive: "old" is ids[1], and the list stops at ids[2].
    EXPECT_EQ(idsOf(*run(loader.loadCommits(repo, std::string("old"), std::nullopt, std::nullopt))),
              (std::vector<std::string>{ids[3], ids[2]}));
    // The range holds ids[2] and ids[1]; the limit keeps the newest.
    EXPECT_EQ(idsOf(*run(loader.loadCommits(repo, ids[0], ids[2], 1))), std::vector<std::string>{ids[2]});
    // A limit of zero means no rows, not unlimited.
    EXPECT_TRUE(run(loader.loadCommits(repo, std::nullopt, std::nullopt, 0))->empty());
}

TEST_F(HistoryTest, InteractiveRebaseStepsOldestFirstWithoutMerges)
{
    auto repo = sandbox.makeRepo("repo");
    std::vector<std::string> ids = sandbox.makeCommits(repo, 3);
    sandbox.branch(repo, "side", ids[0]);
    sandbox.checkout(repo, "side");
    std::string sideCommit = sandbox.commitFile(repo, "side.txt", "s\n", "side");
    sandbox.checkout(repo, "main");
    sandbox.git(repo, {"merge", "-q", "--no-ff", "-m", "merge side", "side"});
    std::string head = sandbox.headId(repo);
    // Dereferences the result unchecked, so a refused base must still come back as a value with no
    // rows, not as an error.
    auto stepIds = [&](const std::string& base) {
        auto rows = run(loader.loadInteractiveRebaseSteps(repo, base));
        std::vector<std::string> result;
        for (const CommitRow& row : *rows)
            result.push_back(idText(row));
        return result;
    };
    LogCapture log(sandbox.path("log.txt"));

    // The base is ids[0], so everything after it is listed oldest first, including the commit that
    // came in through the merge.
    EXPECT_EQ(stepIds(ids[1] + "^"), (std::vector<std::string>{ids[1], ids[2], sideCommit}));
    // The first parent of the merge is ids[2], which doesn't reach sideCommit, so that commit is
    // still a step.
    EXPECT_EQ(stepIds(head + "^"), std::vector<std::string>{sideCommit}); // the merge itself is left out
    EXPECT_EQ(stepIds(ids[2] + "^"), (std::vector<std::string>{ids[2], sideCommit}));

    sandbox.branch(repo, "elsewhere", ids[0]);
    sandbox.checkout(repo, "elsewhere");
    std::string foreign = sandbox.commitFile(repo, "f.txt", "f\n", "foreign");
    // The ancestor check is made against HEAD, so main must be checked out again for foreign to
    // lie outside its history.
    sandbox.checkout(repo, "main");
    EXPECT_TRUE(stepIds(foreign).empty());
    EXPECT_TRUE(stepIds(ids[0] + "^").empty()); // the parent of a root commit names nothing
    EXPECT_NE(log.text().find("loadInteractiveRebaseSteps: " + foreign + " is not an ancestor of HEAD; refusing rebase"),
              std::string::npos);
}

// git reads an argument such as --output=file as an option that writes a file. Each query here
// must treat the name as a revision and return that ref's history.
TEST_F(HistoryTest, RefNamesThatLookLikeOptionsStayRevisions)
{
    auto repo = sandbox.makeRepo("repo");
    std::vector<std::string> ids = sandbox.makeCommits(repo, 2);
    // git's own commands refuse such names, but a repository can still hold them.
    sandbox.git(repo, {"update-ref", "refs/tags/--output=stolen.txt", ids[0]});
    sandbox.git(repo, {"update-ref", "refs/heads/-p", ids[1]});

    EXPECT_EQ(*run(loader.resolveRef(repo, "--output=stolen.txt")), ids[0]);
    EXPECT_EQ(*run(loader.totalCommitCount(repo, std::string("--output=stolen.txt"))), 1u);
    EXPECT_EQ(run(loader.loadCommits(repo, std::nullopt, std::string("--output=stolen.txt"), std::nullopt))->size(), 1u);
    EXPECT_EQ(run(loader.loadCommitPage(repo, "-p", 10))->commits.size(), 2u);
    EXPECT_EQ(run(loader.loadDetail(repo, "--output=stolen.txt"))->hash, ids[0]);
    // Summed over all batches, so the check doesn't depend on how the commits are split up.
    std::size_t streamed = 0;
    auto stream = run(loader.streamCommits(
        repo, std::string("--output=stolen.txt"), 0, [&](ParsedCommitBatch batch) { streamed += batch.commits.size(); },
        {}));
    EXPECT_TRUE(stream.has_value());
    EXPECT_EQ(streamed, 1u);
    // A relative output path would land in the directory git runs in, so both the repository and
    // the test's own working directory are checked.
    EXPECT_FALSE(std::filesystem::exists(repo / "stolen.txt"));
    EXPECT_FALSE(std::filesystem::exists("stolen.txt"));
}

TEST_F(HistoryTest, WithoutGitTheHistoryQueriesSaySo)
{
    auto repo = sandbox.makeRepo("repo");
    int runs = 0;
    // The runner counts its calls and would succeed with empty output, so a gitNotFound can't come
    // from a failed command.
    GitRepoLoader noGit({}, [&](std::filesystem::path, std::vector<std::string>)
                                -> boost::asio::awaitable<std::expected<std::string, std::error_code>> {
        ++runs;
        co_return std::string();
    });
    EXPECT_EQ(run(noGit.loadRefMap(repo)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.resolveRef(repo, "HEAD")).error(), GitError::gitNotFound);
    // Neither name exists in the repository, so the missing git must be reported ahead of any
    // failure to resolve them.
    EXPECT_EQ(run(noGit.mergeBase(repo, "a", "b")).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.totalCommitCount(repo, std::nullopt)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.rowIndexOf(repo, "--all", "a", std::nullopt)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadCommitPage(repo, "HEAD", 1)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadCommits(repo, std::nullopt, std::nullopt, std::nullopt)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadInteractiveRebaseSteps(repo, "HEAD")).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadDetail(repo, "HEAD")).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadTags(repo)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.loadVersion(repo)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.streamCommits(repo, std::nullopt, 0, [](ParsedCommitBatch) {}, {})).error(),
              GitError::gitNotFound);
    // Every query gave up before starting a command through the runner.
    EXPECT_EQ(runs, 0);
}
