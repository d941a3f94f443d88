// Fetch, pull and push of the whole repository and of single branches,
// against a local bare remote and a second clone.
#include "desktop/commands/gitRepoBranchFastForwardCommand.h"
#include "desktop/commands/gitRepoBranchFetchCommand.h"
#include "desktop/commands/gitRepoBranchPullCommand.h"
#include "desktop/commands/gitRepoBranchPushCommand.h"
#include "desktop/commands/gitRepoDeleteRemoteBranchCommand.h"
#include "desktop/commands/gitRepoFetchCommand.h"
#include "desktop/commands/gitRepoPullCommand.h"
#include "desktop/commands/gitRepoPushCommand.h"
#include "tests/desktop/commands/commandHarness.h"
#include "tests/support/gitTest.h"

#include <gtest/gtest.h>

using namespace vantor::desktop;
using vantor::testing::runCommand;
using vantor::testing::ScriptedGit;
namespace fs = std::filesystem;

namespace {

/** A bare remote with one commit on main, our clone of it and a colleague's clone. */
class RemoteTest : public vantor::testing::GitTest {
protected:
    // The seed repository pushes before either clone is made, so both clones start with main and
    // origin/main at the same first commit. Tests build every later difference between the two
    // sides from that point.
    void SetUp() override
    {
        remote = sandbox.makeBareRepo("remote.git");
        const fs::path seed = sandbox.makeRepo("seed");
        sandbox.commitFile(seed, "a.txt", "one\n", "one");
        sandbox.git(seed, {"remote", "add", "origin", remote.string()});
        sandbox.git(seed, {"push", "-q", "origin", "main"});
        ours = sandbox.cloneRepo(remote, "ours");
        theirs = sandbox.cloneRepo(remote, "theirs");
    }

    /** The id a ref has on the remote, or "" when it has none. */
    std::string remoteRef(std::string_view ref)
    {
        // ls-remote prints "<id><tab><ref>", so the text before the first tab is the id. With no
        // matching ref the output is empty, find gives npos, and substr(0, npos) of an empty
        // string is "", which is how a missing ref shows.
        const std::string out = sandbox.git(remote, {"ls-remote", ".", std::string(ref)});
        return out.substr(0, out.find('\t'));
    }

    // Commits in the colleague's clone and pushes at once, so the remote moves while our clone
    // knows nothing of it until it fetches. The branch must already exist in that clone, and its
    // history must contain the remote's, or the push is rejected. Returns the new commit's id, for
    // comparing with what a command brought over.
    std::string theirCommit(std::string_view branch, std::string_view content)
    {
        sandbox.checkout(theirs, branch);
        const std::string id = sandbox.commitFile(theirs, "their.txt", content, "their change");
        sandbox.git(theirs, {"push", "-q", "origin", std::string(branch)});
        return id;
    }

    fs::path remote, ours, theirs;
};

} // namespace

TEST_F(RemoteTest, FetchUpdatesRemoteBranchesAndPrunesDeletedOnes)
{
    sandbox.git(ours, {"fetch", "-q"});
    sandbox.branch(theirs, "gone");
    sandbox.git(theirs, {"push", "-q", "origin", "gone"});
    // Our clone must see origin/gone before the branch is deleted on the remote. Without this
    // fetch the ref would never have existed here, and the prune check at the end would pass
    // without any pruning.
    sandbox.git(ours, {"fetch", "-q"});
    sandbox.git(theirs, {"push", "-q", "origin", "--delete", "gone"});
    const std::string id = theirCommit("main", "theirs\n");

    const auto fetch = makeGitRepoFetchCommand();
    const GitCommandResult result = runCommand(*fetch, ours);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(sandbox.revParse(ours, "origin/main"), id);
    // rev-parse --verify -q exits non-zero when the ref does not exist, which is the wanted
    // outcome, so the call goes through tryGit and its exit code is compared.
    EXPECT_NE(sandbox.tryGit(ours, {"rev-parse", "--verify", "-q", "origin/gone"}).exitCode, 0);
}

TEST_F(RemoteTest, FailedFetchReportsTheCauseNotOnlyTheLastLine)
{
    // The second remote points at a path where no repository exists. Git names the cause first and
    // only later sums up with "could not fetch broken", so keeping just the last error line would
    // lose the reason.
    sandbox.git(ours, {"remote", "add", "broken", sandbox.path("nowhere.git").string()});
    const auto fetch = makeGitRepoFetchCommand();
    const GitCommandResult result = runCommand(*fetch, ours);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.errorMessage.find("does not appear to be a git repository"), std::string::npos) << result.errorMessage;
    EXPECT_NE(result.errorMessage.find("could not fetch broken"), std::string::npos) << result.errorMessage;
}

TEST(FetchOutput, ProgressAndErrorLinesAreKeptApart)
{
    ScriptedGit git;
    // One scripted run: its output lines, then its exit code. The lines mix progress, a phase that
    // is not counted, errors with one or more prefixes, and a progress line that also contains
    // "error:".
    git.runs = {{{"Receiving objects:  50% (1/2)", "Resolving deltas: 100% (3/3), done.", "Counting objects: 50% (1/2)",
                  "error: first", "fatal: remote: fatal: ", "remote: fatal: the real cause", "Receiving objects: 100% error: x"},
                 1}};
    GitRepoFetchCommand fetch;
    std::vector<int> progress;
    fetch.onProgress = [&progress](int percent) { progress.push_back(percent); };
    const GitCommandResult result = runCommand(fetch, "/repo", git.runner());
    // Receiving fills the first 70 points and resolving the last 30: 50% received gives 35, 100%
    // resolved gives 70 + 30 = 100, and 100% received gives 70. "Counting objects" reports
    // nothing. Values are passed on as they come, so they may go down.
    EXPECT_EQ(progress, (std::vector<int>{35, 100, 70}));
    // Each error line loses its leading prefix: "fatal: remote: fatal: " keeps "remote: fatal: ",
    // while "remote: fatal: the real cause" keeps only the cause. The last scripted line counts as
    // progress, so its "error: x" is not in the text.
    EXPECT_EQ(result.errorMessage, "first\nremote: fatal: \nthe real cause");
    EXPECT_EQ(git.calls.at(0), (std::vector<std::string>{"-C", "/repo", "fetch", "--all", "--prune", "--progress"}));

    // Without a progress receiver nothing breaks, and a second run starts with an empty error text.
    fetch.onProgress = nullptr;
    git.runs.push_back({{"Receiving objects: 10%"}, 0});
    EXPECT_EQ(runCommand(fetch, "/repo", git.runner()).errorMessage, "");
}

TEST_F(RemoteTest, PullBringsTheirCommitIntoTheWorkTree)
{
    const std::string id = theirCommit("main", "theirs\n");
    const auto pull = makeGitRepoPullCommand();
    const GitCommandResult result = runCommand(*pull, ours);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    // Our main has no commit of its own, so the pull fast-forwards and HEAD is exactly their
    // commit. A merge commit would have a different id.
    EXPECT_EQ(sandbox.headId(ours), id);
    EXPECT_EQ(sandbox.readFile(ours, "their.txt"), "theirs\n");
}

TEST_F(RemoteTest, PushSendsEveryBranchAndReportsARejection)
{
    sandbox.commitFile(ours, "a.txt", "two\n", "two");
    // The new branch has no upstream and is not checked out, so it reaches the remote only if the
    // command pushes every branch and not just the current one.
    sandbox.branch(ours, "topic");
    const auto push = makeGitRepoPushCommand();
    GitCommandResult result = runCommand(*push, ours);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(remoteRef("refs/heads/main"), sandbox.headId(ours));
    EXPECT_EQ(remoteRef("refs/heads/topic"), sandbox.headId(ours));

    // Our push has moved the remote's main, so the colleague's clone has to catch up first;
    // otherwise the push inside theirCommit would itself be rejected.
    sandbox.git(theirs, {"pull", "-q"});
    theirCommit("main", "theirs\n");
    const std::string before = remoteRef("refs/heads/main");
    // Our clone has not fetched their commit, so this one makes the two histories diverge and the
    // next push is no fast-forward. The remote must then keep the id saved in `before`.
    sandbox.commitFile(ours, "a.txt", "three\n", "three");
    result = runCommand(*push, ours);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(result.authenticationFailed);
    EXPECT_NE(result.errorMessage.find("[rejected]"), std::string::npos) << result.errorMessage;
    EXPECT_EQ(remoteRef("refs/heads/main"), before);
}

TEST(PushOutput, AuthenticationFailureSetsTheFlagAndStaysOutOfTheText)
{
    struct Case {
        std::vector<std::string> lines;
        bool authenticationFailed;
        std::string errorMessage;
    };
    // The line that reveals the authentication failure sets the flag and is dropped from the text,
    // while other errors stay without their prefix. The rejection line is kept too, minus its
    // leading space, and leaves the flag unset.
    const Case cases[] = {
        {{"fatal: Authentication failed for 'https://example.com/r.git/'"}, true, ""},
        {{"fatal: could not read Username for 'https://example.com': terminal prompts disabled", "error: failed to push some refs"},
         true, "failed to push some refs"},
        {{"Writing objects:  50% (1/2)", " ! [rejected]        main -> main (fetch first)", "error: failed to push some refs to 'r'"},
         false, "! [rejected]        main -> main (fetch first)\nfailed to push some refs to 'r'"},
    };
    for (const Case& c : cases) {
        ScriptedGit git;
        // Every case ends with the same exit code, 128, so the flag can only come from the output
        // lines: the rejected push has that code as well and must not ask for credentials.
        git.runs = {{c.lines, 128}};
        GitRepoPushCommand push;
        bool progressed = false;
        push.onProgress = [&progressed](int) { progressed = true; };
        const GitCommandResult result = runCommand(push, "/repo", git.runner());
        EXPECT_EQ(result.authenticationFailed, c.authenticationFailed);
        EXPECT_EQ(result.errorMessage, c.errorMessage);
        EXPECT_FALSE(progressed);
    }
}

TEST(PushOutput, EveryPushingCommandReportsAuthenticationFailures)
{
    std::vector<std::unique_ptr<IGitRepoCommand>> commands;
    commands.push_back(makeGitRepoPushCommand());
    commands.push_back(makeGitRepoBranchPushCommand("origin", "main", "main"));
    commands.push_back(makeGitRepoDeleteRemoteBranchCommand("origin", "old"));
    for (const auto& command : commands) {
        SCOPED_TRACE(command->title());
        ScriptedGit git;
        git.runs = {{{"remote: HTTP Basic: Access denied", "fatal: Authentication failed for 'https://x/'"}, 128}};
        GitCommandResult result = runCommand(*command, "/repo", git.runner());
        // All three commands push, so each must recognise the failure. The second run below uses
        // the same command object, so a flag or text kept from the first run would show up there.
        EXPECT_TRUE(result.authenticationFailed);
        // Executed again after the credential prompt, the command starts clean.
        git.runs.push_back({{"error: src refspec main does not match any"}, 1});
        result = runCommand(*command, "/repo", git.runner());
        EXPECT_FALSE(result.authenticationFailed);
        EXPECT_EQ(result.errorMessage, "src refspec main does not match any");
    }
}

TEST_F(RemoteTest, BranchFetchTakesTheBranchNotATagOfTheSameName)
{
    sandbox.branch(theirs, "feature");
    const std::string branchId = theirCommit("feature", "feature\n");
    sandbox.checkout(theirs, "main");
    // The tag names main's commit, not the branch's. Git looks up a short name among tags before
    // branches, so fetching plain "feature" would put the tag's commit in FETCH_HEAD.
    sandbox.git(theirs, {"tag", "feature", "main"});
    // The full ref name is needed here, since "feature" now means both a branch and a tag in this
    // clone.
    sandbox.git(theirs, {"push", "-q", "origin", "refs/tags/feature"});

    const auto fetch = makeGitRepoBranchFetchCommand("origin", "feature");
    const GitCommandResult result = runCommand(*fetch, ours);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(sandbox.revParse(ours, "refs/remotes/origin/feature"), branchId);
    EXPECT_EQ(sandbox.revParse(ours, "FETCH_HEAD"), branchId);
}

TEST_F(RemoteTest, BranchPullMergesTheNamedRemoteBranch)
{
    sandbox.branch(theirs, "feature");
    const std::string id = theirCommit("feature", "feature\n");
    const auto pull = makeGitRepoBranchPullCommand("origin", "feature");
    const GitCommandResult result = runCommand(*pull, ours);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    // Our clone stays on main, and feature is one commit ahead of it, so merging it moves HEAD
    // straight to that commit.
    EXPECT_EQ(sandbox.headId(ours), id);
}

TEST_F(RemoteTest, BranchPushSendsTheLocalBranchToTheRemoteName)
{
    // The local branch "work" tracks "feature" on the remote; pushing must send work's commit.
    sandbox.git(ours, {"checkout", "-q", "-b", "work"});
    const std::string id = sandbox.commitFile(ours, "w.txt", "work\n", "work");
    sandbox.branch(ours, "feature", "main"); // a local branch named like the remote side must not be the source

    // The arguments are the remote, the local source and the name on the remote. The title shows
    // the last of these, and no branch called "work" may appear on the remote.
    const auto push = makeGitRepoBranchPushCommand("origin", "work", "feature");
    EXPECT_EQ(push->title(), "Push origin/feature");
    const GitCommandResult result = runCommand(*push, ours);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(remoteRef("refs/heads/feature"), id);
    EXPECT_EQ(remoteRef("refs/heads/work"), "");
}

TEST_F(RemoteTest, FastForwardMovesTheCurrentAndAnotherBranch)
{
    sandbox.branch(ours, "copy"); // at the first commit, not checked out
    const std::string id = theirCommit("main", "theirs\n");
    // This brings origin/main to their commit, while main and copy in our clone both still stand
    // at the first one, so each has a step to make.
    sandbox.git(ours, {"fetch", "-q"});

    // With true as the last argument the branch is the checked-out one, and the remote and branch
    // names play no part: no remote is called "ignored", yet HEAD reaches their commit.
    const auto current = makeGitRepoBranchFastForwardCommand("main", "ignored", "ignored", true);
    EXPECT_EQ(runCommand(*current, ours).exitCode, 0);
    EXPECT_EQ(sandbox.headId(ours), id);

    // With false the branch is moved without being checked out: copy gets the new id while HEAD
    // still names main.
    const auto other = makeGitRepoBranchFastForwardCommand("copy", "origin", "main", false);
    const GitCommandResult result = runCommand(*other, ours);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(sandbox.revParse(ours, "copy"), id);
    EXPECT_EQ(sandbox.git(ours, {"symbolic-ref", "HEAD"}), "refs/heads/main\n");
}

TEST_F(RemoteTest, FastForwardRefusesDivergedBranchesAndKeepsTheirCommits)
{
    theirCommit("main", "theirs\n");
    const std::string mine = sandbox.commitFile(ours, "m.txt", "mine\n", "mine");
    // Detaching HEAD leaves main not checked out, which matches the false passed to the command.
    // Main holds "mine" and the remote holds their commit, so neither contains the other and
    // moving main would drop "mine".
    sandbox.git(ours, {"checkout", "-q", "--detach"});

    const auto other = makeGitRepoBranchFastForwardCommand("main", "origin", "main", false);
    const GitCommandResult result = runCommand(*other, ours);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.errorMessage.find("rejected"), std::string::npos) << result.errorMessage;
    EXPECT_EQ(sandbox.revParse(ours, "main"), mine);
}

TEST_F(RemoteTest, RemoteNamesThatLookLikeOptionsAreRefused)
{
    // Read as an option, this text would name a program for git to run, and "touch pwned" would
    // leave a file in the clone. The final check looks for that file.
    const std::string hostile = "--upload-pack=touch pwned";
    std::vector<std::unique_ptr<IGitRepoCommand>> commands;
    commands.push_back(makeGitRepoBranchFetchCommand(hostile, "main"));
    commands.push_back(makeGitRepoBranchPullCommand(hostile, "main"));
    commands.push_back(makeGitRepoBranchPushCommand(hostile, "main", "main"));
    commands.push_back(makeGitRepoBranchFastForwardCommand("main", hostile, "main", false));
    for (const auto& command : commands) {
        SCOPED_TRACE(command->title());
        ScriptedGit git;
        const GitCommandResult result = runCommand(*command, ours, git.runner());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.errorMessage.find("cannot begin with '-'"), std::string::npos) << result.errorMessage;
        // The exit code and the text come from the command itself: git is never started for such a
        // name.
        EXPECT_TRUE(git.calls.empty());
    }
    EXPECT_FALSE(fs::exists(ours / "pwned"));
}
