// Checkout, branch, tag and remote administration on real repositories,
// including names that git must never read as options.
#include "desktop/commands/gitRepoCheckoutCommand.h"
#include "desktop/commands/gitRepoCreateBranchCommand.h"
#include "desktop/commands/gitRepoDeleteBranchCommand.h"
#include "desktop/commands/gitRepoDeleteRemoteBranchCommand.h"
#include "desktop/commands/gitRepoDeleteTagCommand.h"
#include "desktop/commands/gitRepoIsBranchMergedCommand.h"
#include "desktop/commands/gitRepoRenameBranchCommand.h"
#include "desktop/commands/gitRepoSetRemoteUrlCommand.h"
#include "tests/desktop/commands/commandHarness.h"
#include "tests/support/gitTest.h"

#include <gtest/gtest.h>

using namespace vantor::desktop;
using vantor::testing::runCommand;
using vantor::testing::ScriptedGit;
namespace fs = std::filesystem;

namespace {

// Runs the branch, tag and remote commands against a fresh repository per test and then asks git
// itself what changed. The setup leaves "feature" on the first commit and main, checked out, on
// the second, so a commit id shows which ref a command really took. Many tests give a branch, a
// tag and a remote-tracking ref the same name, to pin down which one is acted on. Where a command
// must refuse its arguments before git starts, or a given exit code is needed, a ScriptedGit
// replaces the real runner and records the calls.
class BranchTest : public vantor::testing::GitTest {
protected:
    void SetUp() override
    {
        repo = sandbox.makeRepo("repo");
        first = sandbox.commitFile(repo, "a.txt", "one\n", "one");
        sandbox.branch(repo, "feature");
        second = sandbox.commitFile(repo, "a.txt", "two\n", "two");
    }

    // Takes ownership of the command, which is gone when this returns; a test that needs something
    // from it, such as its title, must read it first.
    GitCommandResult run(std::unique_ptr<IGitRepoCommand> command) { return runCommand(*command, repo); }

    // On a detached HEAD, symbolic-ref -q prints nothing and exits with an error, hence tryGit. An
    // empty result therefore means detached, and a branch name comes with its newline.
    std::string currentBranch() { return sandbox.tryGit(repo, {"symbolic-ref", "-q", "--short", "HEAD"}).out; }
    // Callers pass full names such as refs/heads/x, since rev-parse would let a short name match a
    // tag or a remote branch.
    bool hasRef(std::string_view ref) { return sandbox.tryGit(repo, {"rev-parse", "-q", "--verify", std::string(ref)}).exitCode == 0; }

    fs::path repo;
    std::string first, second;
};

} // namespace

TEST_F(BranchTest, CheckoutOfABranchATagAndARemoteOnlyName)
{
    EXPECT_EQ(run(makeGitRepoCheckoutCommand("feature")).exitCode, 0);
    EXPECT_EQ(currentBranch(), "feature\n");

    // The tag sits on the second commit while HEAD is on the first, so the id checked below proves
    // that the checkout moved.
    sandbox.git(repo, {"tag", "v1", second});
    EXPECT_EQ(run(makeGitRepoCheckoutCommand("v1")).exitCode, 0);
    EXPECT_EQ(currentBranch(), ""); // detached
    EXPECT_EQ(sandbox.headId(repo), second);

    // A name that only a remote has becomes a local branch tracking it.
    const fs::path bare = sandbox.makeBareRepo("remote.git");
    // Pushing to the path, before the remote is configured, creates no local ref; the fetch then
    // brings in origin/only-there, and no local branch has that name.
    sandbox.git(repo, {"push", "-q", bare.string(), "main:refs/heads/only-there"});
    sandbox.git(repo, {"remote", "add", "origin", bare.string()});
    sandbox.git(repo, {"fetch", "-q", "origin"});
    EXPECT_EQ(run(makeGitRepoCheckoutCommand("only-there")).exitCode, 0);
    EXPECT_EQ(currentBranch(), "only-there\n");
    EXPECT_EQ(sandbox.git(repo, {"rev-parse", "--abbrev-ref", "only-there@{upstream}"}), "origin/only-there\n");
}

TEST_F(BranchTest, FullRefNamesActOnExactlyThatRef)
{
    // "feature" is a branch at the first commit and a tag at the second.
    sandbox.git(repo, {"tag", "feature", second});

    // Given a full refs/heads/ name, plain git checkout detaches HEAD at that commit, so the
    // command has to end up on the branch itself.
    EXPECT_EQ(run(makeGitRepoCheckoutCommand("refs/heads/feature")).exitCode, 0);
    EXPECT_EQ(sandbox.tryGit(repo, {"symbolic-ref", "-q", "HEAD"}).out, "refs/heads/feature\n") << "not detached";
    EXPECT_EQ(sandbox.headId(repo), first);
    EXPECT_EQ(run(makeGitRepoCheckoutCommand("refs/tags/feature")).exitCode, 0);
    EXPECT_EQ(currentBranch(), "");
    EXPECT_EQ(sandbox.headId(repo), second);
    // Leaves the detached HEAD, so that the tag and the branch are changed below while neither is
    // checked out.
    EXPECT_EQ(run(makeGitRepoCheckoutCommand("main")).exitCode, 0);

    EXPECT_EQ(run(makeGitRepoDeleteTagCommand("refs/tags/feature")).exitCode, 0);
    EXPECT_FALSE(hasRef("refs/tags/feature"));
    // The old name is a full ref and the new one is short. git branch expects short names and
    // would look for refs/heads/refs/heads/feature, so the prefix must not reach it as given.
    EXPECT_EQ(run(makeGitRepoRenameBranchCommand("refs/heads/feature", "renamed")).exitCode, 0);
    EXPECT_EQ(sandbox.revParse(repo, "refs/heads/renamed"), first);
    const GitCommandResult deleted = run(makeGitRepoDeleteBranchCommand("refs/heads/renamed", true));
    EXPECT_EQ(deleted.exitCode, 0) << deleted.errorMessage;
    EXPECT_FALSE(hasRef("refs/heads/renamed"));
}

TEST_F(BranchTest, AFullBranchNameThatIsGoneIsNeverTakenForATagOrARemoteBranch)
{
    const fs::path bare = sandbox.makeBareRepo("remote.git");
    sandbox.git(repo, {"push", "-q", bare.string(), "main:refs/heads/gone"});
    sandbox.git(repo, {"remote", "add", "origin", bare.string()});
    sandbox.git(repo, {"fetch", "-q", "origin"});
    sandbox.git(repo, {"tag", "gone", first});
    // Both fallbacks are on offer here: the short name "gone" would detach at the tag, or without
    // the tag create a branch tracking origin/gone. The checks below rule out each: HEAD stays on
    // main and no local branch appears.
    const GitCommandResult result = run(makeGitRepoCheckoutCommand("refs/heads/gone"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorMessage, "Branch 'gone' does not exist");
    EXPECT_EQ(currentBranch(), "main\n");
    EXPECT_FALSE(hasRef("refs/heads/gone"));
}

TEST_F(BranchTest, ANewBranchIsMadeFromTheGivenStartPointAndCheckedOutInOneStep)
{
    // "feature" is also a tag at the second commit and a remote-tracking branch at the first.
    const fs::path bare = sandbox.makeBareRepo("remote.git");
    // The remote's release is at the first commit and the local tag release at the second, so the
    // HEAD id checked below tells which one served as the start point.
    sandbox.git(repo, {"push", "-q", bare.string(), "feature:refs/heads/release"});
    sandbox.git(repo, {"remote", "add", "origin", bare.string()});
    sandbox.git(repo, {"fetch", "-q", "origin"});
    sandbox.git(repo, {"tag", "release", second});

    auto checkout = makeGitRepoCheckoutNewBranchCommand("release", "refs/remotes/origin/release");
    // The title has to be read before the command is moved into run, which leaves this pointer
    // empty.
    EXPECT_EQ(checkout->title(), "Checkout release");
    const GitCommandResult made = run(std::move(checkout));
    EXPECT_EQ(made.exitCode, 0) << made.errorMessage;
    EXPECT_EQ(sandbox.git(repo, {"symbolic-ref", "HEAD"}), "refs/heads/release\n");
    EXPECT_EQ(sandbox.headId(repo), first);
    EXPECT_EQ(sandbox.git(repo, {"config", "branch.release.merge"}), "refs/heads/release\n");
    EXPECT_EQ(sandbox.git(repo, {"config", "branch.release.remote"}), "origin\n");

    // An existing branch is left as it is; so is everything when the checkout cannot happen.
    sandbox.checkout(repo, "main");
    EXPECT_NE(run(makeGitRepoCheckoutNewBranchCommand("release", "refs/remotes/origin/release")).exitCode, 0);
    EXPECT_EQ(currentBranch(), "main\n");
    // main has "two" in a.txt and the start point has "one", so git will not switch over this
    // edit. The branch must not remain behind either, which separate create and checkout steps
    // would cause.
    sandbox.writeFile(repo, "a.txt", "uncommitted\n");
    EXPECT_NE(run(makeGitRepoCheckoutNewBranchCommand("other", "refs/remotes/origin/release")).exitCode, 0);
    EXPECT_FALSE(hasRef("refs/heads/other"));
    EXPECT_EQ(sandbox.readFile(repo, "a.txt"), "uncommitted\n");

    // One pair has the option-like value as the branch, the other as the start point. With no call
    // recorded, both were refused before git ran.
    for (auto [branch, start] : {std::pair{"-f", "main"}, std::pair{"x", "--orphan=y"}}) {
        ScriptedGit git;
        const auto refused = makeGitRepoCheckoutNewBranchCommand(branch, start);
        EXPECT_EQ(runCommand(*refused, repo, git.runner()).exitCode, 1);
        EXPECT_TRUE(git.calls.empty());
    }
}

TEST_F(BranchTest, CheckoutPrefersTheRefOverAFileOfTheSameNameAndKeepsChanges)
{
    // The name now fits both a branch and an untracked file, which git checkout finds ambiguous
    // unless told that a ref is meant.
    sandbox.writeFile(repo, "feature", "a file named like the branch\n");
    sandbox.writeFile(repo, "a.txt", "uncommitted\n");
    const GitCommandResult result = run(makeGitRepoCheckoutCommand("feature"));
    EXPECT_NE(result.exitCode, 0); // a.txt differs between the branches: git refuses, nothing lost
    EXPECT_FALSE(result.errorMessage.empty());
    EXPECT_EQ(sandbox.readFile(repo, "a.txt"), "uncommitted\n");
    EXPECT_EQ(currentBranch(), "main\n");

    // Drops the edit that blocked the switch; the "--" makes a.txt a path. The untracked file
    // stays, as the target branch has nothing by that name to overwrite it.
    sandbox.git(repo, {"checkout", "-q", "--", "a.txt"});
    EXPECT_EQ(run(makeGitRepoCheckoutCommand("feature")).exitCode, 0);
    EXPECT_EQ(currentBranch(), "feature\n");
    EXPECT_EQ(sandbox.readFile(repo, "feature"), "a file named like the branch\n");
}

TEST_F(BranchTest, CheckoutRefusesOptionLikeNamesWithoutRunningGit)
{
    // A lone "-" is git's shorthand for the previously checked out branch, so it would be accepted
    // if passed on.
    for (const char* ref : {"-f", "--orphan=x", "-"}) {
        SCOPED_TRACE(ref);
        ScriptedGit git;
        const auto checkout = makeGitRepoCheckoutCommand(ref);
        const GitCommandResult result = runCommand(*checkout, repo, git.runner());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errorMessage, std::string("Invalid ref name '") + ref + "': it cannot begin with '-'");
        EXPECT_TRUE(git.calls.empty());
    }
}

TEST_F(BranchTest, CreateRenameAndDeleteBranches)
{
    // The start point comes first and the new name second. Creating does not switch: main stays
    // checked out.
    EXPECT_EQ(run(makeGitRepoCreateBranchCommand(first, "topic")).exitCode, 0);
    EXPECT_EQ(sandbox.revParse(repo, "refs/heads/topic"), first);
    EXPECT_EQ(currentBranch(), "main\n");

    EXPECT_EQ(run(makeGitRepoRenameBranchCommand("topic", "renamed")).exitCode, 0);
    EXPECT_FALSE(hasRef("refs/heads/topic"));
    EXPECT_EQ(sandbox.revParse(repo, "refs/heads/renamed"), first);

    // "renamed" is merged into main; a branch with a commit of its own is not.
    sandbox.git(repo, {"branch", "unmerged", first});
    sandbox.checkout(repo, "unmerged");
    sandbox.commitFile(repo, "b.txt", "b\n", "own");
    sandbox.checkout(repo, "main");
    // The flag is force. Without it git deletes only a merged branch: "renamed" is at the first
    // commit, an ancestor of main, so it may go.
    EXPECT_EQ(run(makeGitRepoDeleteBranchCommand("renamed", false)).exitCode, 0);
    EXPECT_FALSE(hasRef("refs/heads/renamed"));

    const GitCommandResult refused = run(makeGitRepoDeleteBranchCommand("unmerged", false));
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.errorMessage.find("not fully merged"), std::string::npos) << refused.errorMessage;
    EXPECT_TRUE(hasRef("refs/heads/unmerged"));
    // The same branch as above, now forced: its own commit no longer prevents the deletion.
    EXPECT_EQ(run(makeGitRepoDeleteBranchCommand("unmerged", true)).exitCode, 0);
    EXPECT_FALSE(hasRef("refs/heads/unmerged"));
}

TEST_F(BranchTest, HostileBranchNamesAreHandledOrRefusedClearly)
{
    struct Case {
        std::string name;
        bool created;
    };
    // Lengths are in bytes: 250 plus 5 for ".lock" makes 255, the usual limit for one file name,
    // and 251 makes 256. The name with a slash also needs a directory under refs/heads.
    const Case cases[] = {
        {"-D", false},                   // an option of git branch: taken as a name, and refused by git as one
        {"--force", false},
        {"ünïcödé/名前", true},
        {std::string(250, 'n'), true},   // the longest a file system takes with git's ".lock" beside it
        {std::string(251, 'n'), false},  // one byte too long: git says so, nothing else changes
        {"has space", false},
        {"x..y", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        const GitCommandResult created = run(makeGitRepoCreateBranchCommand("main", c.name));
        EXPECT_EQ(created.exitCode == 0, c.created) << created.errorMessage;
        EXPECT_EQ(hasRef("refs/heads/" + c.name), c.created);
        if (!c.created) {
            EXPECT_FALSE(created.errorMessage.empty());
            continue;
        }
        EXPECT_EQ(run(makeGitRepoCheckoutCommand(c.name)).exitCode, 0);
        EXPECT_EQ(currentBranch(), c.name + "\n");
        // git refuses to delete the branch that is checked out, so HEAD goes back to main first.
        sandbox.checkout(repo, "main");
        // The new name is one byte longer, so the 250-byte name would become 251 and its rename
        // must fail. The deletion below then uses whichever name the branch really has.
        const bool renamed = c.name.size() < 250;
        EXPECT_EQ(run(makeGitRepoRenameBranchCommand(c.name, c.name + "2")).exitCode == 0, renamed);
        EXPECT_EQ(run(makeGitRepoDeleteBranchCommand(renamed ? c.name + "2" : c.name, true)).exitCode, 0);
    }
    // Whatever was refused, the branches that were there are untouched.
    EXPECT_EQ(sandbox.revParse(repo, "refs/heads/main"), second);
    EXPECT_EQ(sandbox.revParse(repo, "refs/heads/feature"), first);
}

TEST_F(BranchTest, MergedTestAsksAboutTheBranchNotATagOfTheSameName)
{
    sandbox.git(repo, {"branch", "side", first});
    sandbox.checkout(repo, "side");
    sandbox.commitFile(repo, "s.txt", "s\n", "side only");
    sandbox.checkout(repo, "main");
    sandbox.git(repo, {"tag", "side", first}); // the tag is merged, the branch is not

    // Starts as true, so the expected false can only come from the command writing it. Resolved as
    // a plain name, "side" would mean the tag, which is an ancestor of main and would answer true.
    auto merged = std::make_shared<bool>(true);
    GitCommandResult result = run(makeGitRepoIsBranchMergedCommand("side", merged));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(*merged);

    // The cell still holds false from the previous question, so true here is again a fresh answer.
    result = run(makeGitRepoIsBranchMergedCommand("feature", merged));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(*merged);

    result = run(makeGitRepoIsBranchMergedCommand("no-such-branch", merged));
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.errorMessage, "Failed to check branch merge status");
    EXPECT_TRUE(*merged); // left as it was
}

TEST(MergedTestOutput, OnlyZeroAndOneAreAnswers)
{
    struct Case {
        int exitCode;
        int resultCode;
        std::optional<bool> answer; // nothing: the cell keeps its value
    };
    // merge-base --is-ancestor exits with 0 for yes and 1 for no. Both are answers, so the command
    // reports 0 for either; other codes pass through as failures and leave the cell alone.
    const Case cases[] = {{0, 0, true}, {1, 0, false}, {128, 128, std::nullopt}, {-1, -1, std::nullopt}, {129, 129, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        ScriptedGit git;
        git.runs = {{{"error: printed lines change nothing"}, c.exitCode}};
        // Begins with the opposite of the expected answer, so a command that wrote nothing would
        // be noticed. Without an answer it begins as true and must stay so.
        auto cell = std::make_shared<bool>(c.answer ? !*c.answer : true);
        const bool before = *cell;
        GitRepoIsBranchMergedCommand command("b", cell);
        const GitCommandResult result = runCommand(command, "/repo", git.runner());
        EXPECT_EQ(result.exitCode, c.resultCode);
        EXPECT_EQ(*cell, c.answer.value_or(before));
        EXPECT_EQ(result.errorMessage, c.answer ? "" : "Failed to check branch merge status");
        // The branch is given as refs/heads/b, which no tag can match, and --end-of-options keeps
        // git from reading what follows as an option. If nothing was run, at(0) throws.
        EXPECT_EQ(git.calls.at(0),
                  (std::vector<std::string>{"-C", "/repo", "merge-base", "--is-ancestor", "--end-of-options", "refs/heads/b", "HEAD"}));
    }
}

TEST_F(BranchTest, DeleteTagLeavesABranchOfTheSameName)
{
    sandbox.git(repo, {"tag", "feature", second});
    sandbox.git(repo, {"tag", "stable", second});
    EXPECT_EQ(run(makeGitRepoDeleteTagCommand("stable")).exitCode, 0);
    EXPECT_FALSE(hasRef("refs/tags/stable"));
    EXPECT_EQ(run(makeGitRepoDeleteTagCommand("feature")).exitCode, 0);
    EXPECT_FALSE(hasRef("refs/tags/feature"));
    // The branch of the same name is still on its own commit, so only the ref under refs/tags
    // went.
    EXPECT_EQ(sandbox.revParse(repo, "refs/heads/feature"), first);

    // The message is git's own about a tag called "-d", which shows that the value arrived as a
    // name and not as the delete option.
    const GitCommandResult missing = run(makeGitRepoDeleteTagCommand("-d"));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.errorMessage.find("'-d' not found"), std::string::npos) << missing.errorMessage;
}

TEST_F(BranchTest, DeleteRemoteBranchRemovesOnlyTheBranch)
{
    const fs::path bare = sandbox.makeBareRepo("remote.git");
    sandbox.git(repo, {"remote", "add", "origin", bare.string()});
    sandbox.git(repo, {"tag", "feature", second});
    // Both refs are spelled out because "feature" alone would match the branch and the tag.
    sandbox.git(repo, {"push", "-q", "origin", "refs/heads/feature:refs/heads/feature", "refs/tags/feature"});

    const GitCommandResult result = run(makeGitRepoDeleteRemoteBranchCommand("origin", "feature"));
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    // Lists all refs of the bare repository, so one comparison shows that the branch is gone and
    // the tag is still there.
    EXPECT_EQ(sandbox.git(bare, {"for-each-ref", "--format=%(refname)"}), "refs/tags/feature\n");

    const GitCommandResult hostile = run(makeGitRepoDeleteRemoteBranchCommand("--mirror", "feature"));
    EXPECT_EQ(hostile.exitCode, 1);
    // The same listing again: the option-like remote name was refused and nothing was pushed.
    EXPECT_EQ(sandbox.git(bare, {"for-each-ref", "--format=%(refname)"}), "refs/tags/feature\n");
}

TEST_F(BranchTest, SetRemoteUrlForFetchAndPushAndRefusesOptionLikeValues)
{
    sandbox.git(repo, {"remote", "add", "origin", "https://example.com/old.git"});
    EXPECT_EQ(run(makeGitRepoSetRemoteUrlCommand("origin", "https://example.com/new.git", false)).exitCode, 0);
    // The last argument selects the push URL. It is stored under its own key, so the fetch URL set
    // just before must survive it.
    EXPECT_EQ(run(makeGitRepoSetRemoteUrlCommand("origin", "ssh://git@example.com/push.git", true)).exitCode, 0);
    EXPECT_EQ(sandbox.git(repo, {"config", "remote.origin.url"}), "https://example.com/new.git\n");
    EXPECT_EQ(sandbox.git(repo, {"config", "remote.origin.pushurl"}), "ssh://git@example.com/push.git\n");

    const GitCommandResult url = run(makeGitRepoSetRemoteUrlCommand("origin", "-oProxyCommand=touch pwned", false));
    EXPECT_EQ(url.exitCode, 1);
    EXPECT_EQ(url.errorMessage, "Invalid URL: it cannot begin with '-'");
    const GitCommandResult name = run(makeGitRepoSetRemoteUrlCommand("--push", "https://example.com/x.git", false));
    EXPECT_EQ(name.exitCode, 1);
    // Still the URL from the first change: neither the refused URL nor the refused remote name
    // altered the configuration.
    EXPECT_EQ(sandbox.git(repo, {"config", "remote.origin.url"}), "https://example.com/new.git\n");

    // An acceptable name that is not configured does reach git, whose own message is passed on.
    const GitCommandResult missing = run(makeGitRepoSetRemoteUrlCommand("upstream", "https://example.com/x.git", false));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.errorMessage.find("No such remote"), std::string::npos) << missing.errorMessage;
}
