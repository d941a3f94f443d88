// Merge, cherry-pick and the sequencer actions that continue, skip or abort them.
#include "desktop/commands/gitRepoCherryPickCommand.h"
#include "desktop/commands/gitRepoMergeCommand.h"
#include "desktop/commands/gitRepoSequencerActionCommand.h"
#include "tests/desktop/commands/commandHarness.h"
#include "tests/support/gitTest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace vantor::desktop;
using vantor::testing::runCommand;
using vantor::testing::ScriptedGit;
namespace fs = std::filesystem;

namespace {

/** main and feature both change a.txt after a common base; b.txt changes on feature only. */
class MergeTest : public vantor::testing::GitTest {
protected:
    void SetUp() override
    {
        repo = sandbox.makeRepo("repo");
        base = sandbox.commitFile(repo, "a.txt", "base\n", "base");
        sandbox.git(repo, {"checkout", "-q", "-b", "feature"});
        featureB = sandbox.commitFile(repo, "b.txt", "feature b\n", "feature b");
        featureA = sandbox.commitFile(repo, "a.txt", "feature a\n", "feature a");
        sandbox.checkout(repo, "main");
        mainA = sandbox.commitFile(repo, "a.txt", "main a\n", "main a");
    }

    GitCommandResult run(std::unique_ptr<IGitRepoCommand> command) { return runCommand(*command, repo); }
    GitCommandResult sequencer(SequencerState state, SequencerAction action)
    {
        return run(makeGitRepoSequencerActionCommand(state, action));
    }
    std::string status() { return sandbox.git(repo, {"status", "--porcelain"}); }
    bool exists(std::string_view gitFile) { return fs::exists(repo / ".git" / gitFile); }

    fs::path repo;
    std::string base, featureA, featureB, mainA;
};

} // namespace

TEST_F(MergeTest, MergeChecksOutTheTargetFirst)
{
    sandbox.git(repo, {"branch", "clean", base});
    sandbox.checkout(repo, "feature");
    const GitCommandResult result = run(makeGitRepoMergeCommand("clean", "main", {}));
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(sandbox.git(repo, {"symbolic-ref", "--short", "HEAD"}), "main\n");
    EXPECT_EQ(sandbox.headId(repo), mainA); // already contained: nothing to merge
}

TEST_F(MergeTest, ConflictedMergeStaysInProgressAndContinues)
{
    const GitCommandResult result = run(makeGitRepoMergeCommand("feature", "main", {}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(exists("MERGE_HEAD"));
    EXPECT_NE(status().find("UU a.txt"), std::string::npos);

    // Skip does not exist for merges: refused before git runs, the merge untouched.
    const GitCommandResult skip = sequencer(SequencerState::merge, SequencerAction::skip);
    EXPECT_EQ(skip.exitCode, 1);
    EXPECT_EQ(skip.errorMessage, "A merge cannot be skipped: continue or abort it");
    EXPECT_TRUE(exists("MERGE_HEAD"));

    const GitCommandResult early = sequencer(SequencerState::merge, SequencerAction::continueOperation);
    EXPECT_NE(early.exitCode, 0);
    EXPECT_FALSE(early.errorMessage.empty());

    sandbox.writeFile(repo, "a.txt", "resolved\n");
    sandbox.git(repo, {"add", "a.txt"});
    EXPECT_EQ(sequencer(SequencerState::merge, SequencerAction::continueOperation).exitCode, 0);
    EXPECT_FALSE(exists("MERGE_HEAD"));
    EXPECT_EQ(sandbox.revParse(repo, "HEAD^1"), mainA);
    EXPECT_EQ(sandbox.revParse(repo, "HEAD^2"), featureA);
}

TEST_F(MergeTest, AbortOfAConflictedMergeRestoresTheBranch)
{
    run(makeGitRepoMergeCommand("feature", "main", {}));
    EXPECT_EQ(sequencer(SequencerState::merge, SequencerAction::abort).exitCode, 0);
    EXPECT_FALSE(exists("MERGE_HEAD"));
    EXPECT_EQ(status(), "");
    EXPECT_EQ(sandbox.headId(repo), mainA);
}

TEST_F(MergeTest, SquashMergeContinuesWithTheCommitGitPrepared)
{
    MergeOptions options;
    options.squash = true;
    EXPECT_EQ(run(makeGitRepoMergeCommand("feature", "main", options)).exitCode, 1);
    EXPECT_TRUE(exists("SQUASH_MSG"));
    sandbox.writeFile(repo, "a.txt", "resolved\n");
    sandbox.git(repo, {"add", "a.txt"});

    const GitCommandResult result = sequencer(SequencerState::squashMerge, SequencerAction::continueOperation);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(sandbox.revParse(repo, "HEAD~1"), mainA);
    EXPECT_NE(sandbox.tryGit(repo, {"rev-parse", "-q", "--verify", "HEAD^2"}).exitCode, 0); // one parent
    const std::string message = sandbox.git(repo, {"log", "-1", "--format=%B"});
    EXPECT_TRUE(message.starts_with("Squashed commit of the following:")) << message;
    EXPECT_EQ(message.find("# Conflicts"), std::string::npos) << message;
    EXPECT_EQ(sandbox.readFile(repo, "b.txt"), "feature b\n");
    EXPECT_EQ(status(), "");
}

TEST_F(MergeTest, SquashMergeAbortResetsTheWorkTree)
{
    MergeOptions options;
    options.squash = true;
    run(makeGitRepoMergeCommand("feature", "main", options));
    EXPECT_EQ(sequencer(SequencerState::squashMerge, SequencerAction::abort).exitCode, 0);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(sandbox.headId(repo), mainA);
    EXPECT_FALSE(fs::exists(repo / "b.txt"));
}

TEST_F(MergeTest, MergeOptionsReachGit)
{
    MergeOptions fastForwardOnly;
    fastForwardOnly.ffOnly = true;
    const GitCommandResult refused = run(makeGitRepoMergeCommand("feature", "main", fastForwardOnly));
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_FALSE(refused.errorMessage.empty());
    EXPECT_EQ(sandbox.headId(repo), mainA);
    EXPECT_FALSE(exists("MERGE_HEAD"));

    sandbox.git(repo, {"branch", "side", base});
    sandbox.checkout(repo, "side");
    sandbox.commitFile(repo, "c.txt", "c\n", "side");
    MergeOptions noCommit;
    noCommit.noCommit = true;
    const GitCommandResult merged = run(makeGitRepoMergeCommand("side", "main", noCommit));
    EXPECT_EQ(merged.exitCode, 0) << merged.errorMessage;
    EXPECT_EQ(sandbox.headId(repo), mainA);
    EXPECT_TRUE(exists("MERGE_HEAD"));
    EXPECT_EQ(status(), "A  c.txt\n");
}

TEST_F(MergeTest, MergeRefusesAnOptionLikeTargetAndTakesAnOptionLikeBranchAsAName)
{
    ScriptedGit git;
    const auto merge = makeGitRepoMergeCommand("feature", "--detach", {});
    EXPECT_EQ(runCommand(*merge, repo, git.runner()).exitCode, 1);
    EXPECT_TRUE(git.calls.empty());

    // "--abort" reaches git as the name of something to merge, which does not exist.
    const GitCommandResult result = run(makeGitRepoMergeCommand("--abort", "main", {}));
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(sandbox.headId(repo), mainA);
    EXPECT_EQ(status(), "");
}

TEST_F(MergeTest, AShortNameOfABranchAndATagIsRefusedAndFullNamesAreTakenExactly)
{
    // "amb" is a branch at feature's tip and a tag at the base; git alone would merge the tag.
    sandbox.git(repo, {"branch", "amb", featureB});
    sandbox.git(repo, {"tag", "amb", base});
    sandbox.git(repo, {"update-ref", "refs/remotes/origin/amb", featureB});

    struct Case {
        const char* name;
        std::function<std::unique_ptr<IGitRepoCommand>()> command;
    };
    const Case refused[] = {
        { "merge", [] { return makeGitRepoMergeCommand("amb", "main", {}); } },
        { "cherry-pick", [this] { return makeGitRepoCherryPickCommand({featureA, "amb"}); } },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const GitCommandResult result = run(c.command());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errorMessage,
                  "Ambiguous name 'amb': it names refs/tags/amb and refs/heads/amb; choose one by its full name");
        EXPECT_EQ(sandbox.headId(repo), mainA);
        EXPECT_EQ(status(), "");
    }

    // The full name merges exactly that ref, and the target may be a full name too.
    const auto merge = makeGitRepoMergeCommand("refs/heads/amb", "refs/heads/main", {});
    EXPECT_EQ(merge->title(), "Merge amb into main");
    const GitCommandResult merged = run(makeGitRepoMergeCommand("refs/heads/amb", "refs/heads/main", {}));
    EXPECT_EQ(merged.exitCode, 0) << merged.errorMessage;
    EXPECT_EQ(sandbox.git(repo, {"symbolic-ref", "--short", "HEAD"}), "main\n"); // still on the branch
    EXPECT_EQ(sandbox.git(repo, {"rev-parse", "HEAD^2"}), featureB + "\n");
}

// A full name keeps the merge on exactly that ref; git, given it, would write it
// into the message as given. The message must be the one git writes when the
// user merges the short name, whatever the kind of ref, the branch merged into
// and the user's merge.log.
TEST_F(MergeTest, AMergeByFullNameWritesTheMessageGitWritesForTheShortName)
{
    sandbox.git(repo, {"checkout", "-q", "-b", "side", base});
    sandbox.commitFile(repo, "s.txt", "side\n", "side work");
    sandbox.commitFile(repo, "t.txt", "more\n", "more side work");
    // Someone else's commit: git credits the people of a log only where it opens an editor.
    sandbox.git(repo, {"commit", "-q", "--allow-empty", "--author=Ann Other <ann@example.org>", "-m", "by another"});
    sandbox.git(repo, {"tag", "-a", "v1", "-m", "Release one"});
    sandbox.git(repo, {"tag", "light"});
    sandbox.git(repo, {"update-ref", "refs/remotes/origin/side", "side"});
    sandbox.git(repo, {"branch", "dev", mainA});

    struct Case {
        const char* fullName;
        const char* shortName;
        const char* target;
        const char* mergeLog; // the user's merge.log; null: unset
    };
    const Case cases[] = {
        {"refs/heads/side", "side", "main", nullptr},
        {"refs/heads/side", "side", "dev", nullptr}, // "into dev"
        {"refs/remotes/origin/side", "origin/side", "main", nullptr},
        {"refs/tags/v1", "v1", "main", nullptr},     // the tag's message follows the title
        {"refs/tags/light", "light", "dev", nullptr},
        {"refs/heads/side", "side", "main", "true"}, // the log of the merged commits, under the short name
        {"refs/tags/v1", "v1", "dev", "1"},          // tag message, then a log cut after one commit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fullName) + " into " + c.target + (c.mergeLog ? " with merge.log" : ""));
        if (c.mergeLog)
            sandbox.git(repo, {"config", "merge.log", c.mergeLog});
        sandbox.checkout(repo, c.target);
        const std::string before = sandbox.headId(repo);
        sandbox.git(repo, {"merge", "-q", "--no-edit", c.shortName});
        const std::string gitsOwn = sandbox.git(repo, {"log", "-1", "--format=%B"});
        sandbox.git(repo, {"reset", "-q", "--hard", before});

        sandbox.checkout(repo, "feature"); // the command checks the target out itself
        const GitCommandResult result = run(makeGitRepoMergeCommand(c.fullName, c.target, {}));
        ASSERT_EQ(result.exitCode, 0) << result.errorMessage;
        EXPECT_EQ(sandbox.git(repo, {"log", "-1", "--format=%B"}), gitsOwn);
        EXPECT_EQ(sandbox.revParse(repo, "HEAD^2"), sandbox.revParse(repo, std::string(c.fullName) + "^{commit}"));
        sandbox.git(repo, {"reset", "-q", "--hard", before});
        if (c.mergeLog)
            sandbox.git(repo, {"config", "--unset", "merge.log"});
    }

    // A merge that stops on conflicts leaves the same message for the commit that concludes it.
    sandbox.checkout(repo, "main");
    EXPECT_EQ(run(makeGitRepoMergeCommand("refs/heads/feature", "main", {})).exitCode, 1);
    const std::string prepared = sandbox.readFile(repo, ".git/MERGE_MSG");
    EXPECT_TRUE(prepared.starts_with("Merge branch 'feature'\n")) << prepared;
    EXPECT_FALSE(exists("vantor-merge-source")) << "the composing leaves nothing behind";
}

TEST_F(MergeTest, CherryPickAppliesCommitsInTheGivenOrder)
{
    sandbox.git(repo, {"branch", "target", base});
    sandbox.checkout(repo, "target");
    const GitCommandResult result = run(makeGitRepoCherryPickCommand({featureB, featureA}));
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(sandbox.git(repo, {"log", "--format=%s", "-2"}), "feature a\nfeature b\n");
}

TEST_F(MergeTest, CherryPickConflictSkipsAndAborts)
{
    EXPECT_EQ(run(makeGitRepoCherryPickCommand({featureA, featureB})).exitCode, 1);
    EXPECT_TRUE(exists("CHERRY_PICK_HEAD"));

    // Skipping the conflicted commit goes on with the next one.
    EXPECT_EQ(sequencer(SequencerState::cherryPick, SequencerAction::skip).exitCode, 0);
    EXPECT_EQ(sandbox.git(repo, {"log", "--format=%s", "-1"}), "feature b\n");
    EXPECT_FALSE(exists("CHERRY_PICK_HEAD"));

    const std::string head = sandbox.headId(repo);
    EXPECT_EQ(run(makeGitRepoCherryPickCommand({featureA})).exitCode, 1);
    EXPECT_EQ(sequencer(SequencerState::cherryPick, SequencerAction::abort).exitCode, 0);
    EXPECT_EQ(sandbox.headId(repo), head);
    EXPECT_EQ(status(), "");

    const GitCommandResult nothing = sequencer(SequencerState::cherryPick, SequencerAction::continueOperation);
    EXPECT_NE(nothing.exitCode, 0);
    EXPECT_FALSE(nothing.errorMessage.empty());
}

TEST_F(MergeTest, SequencerRefusesStatesWithNothingToActOn)
{
    struct Case {
        SequencerState state;
        SequencerAction action;
        std::string_view message;
    };
    const Case cases[] = {
        {SequencerState::none, SequencerAction::continueOperation, "No merge, cherry-pick, revert or rebase is in progress"},
        {SequencerState::bisect, SequencerAction::abort, "A bisect cannot be continued, skipped or aborted here"},
        {SequencerState::squashMerge, SequencerAction::skip, "A merge cannot be skipped: continue or abort it"},
        {SequencerState::rebase, static_cast<SequencerAction>(3), "Unknown action 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedGit git;
        GitRepoSequencerActionCommand command(c.state, c.action);
        const GitCommandResult result = runCommand(command, repo, git.runner());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errorMessage, c.message);
        EXPECT_TRUE(git.calls.empty());
    }
}

TEST(SequencerArguments, EachStateAndActionRunsItsGitWords)
{
    struct Case {
        SequencerState state;
        SequencerAction action;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {SequencerState::rebase, SequencerAction::continueOperation, {"rebase", "--continue"}},
        {SequencerState::revert, SequencerAction::skip, {"revert", "--skip"}},
        {SequencerState::cherryPick, SequencerAction::abort, {"cherry-pick", "--abort"}},
        {SequencerState::merge, SequencerAction::abort, {"merge", "--abort"}},
        {SequencerState::squashMerge, SequencerAction::abort, {"reset", "--merge"}},
        {SequencerState::squashMerge, SequencerAction::continueOperation, {"commit", "--no-edit", "--cleanup=strip"}},
    };
    for (const Case& c : cases) {
        ScriptedGit git;
        GitRepoSequencerActionCommand command(c.state, c.action);
        runCommand(command, "/repo", git.runner());
        std::vector<std::string> expected{"-C", "/repo"};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(git.calls.at(0), expected);
    }
}

TEST_F(MergeTest, AStopWithConflictsIsSaidInWordsAndOtherFailuresKeepGitsText)
{
    // git prints no error line when a merge stops with conflicts; a cherry-pick prints
    // "could not apply", which says nothing of what the user has to do next.
    sandbox.commitFile(repo, "b.txt", "main b\n", "main b"); // feature's b.txt now conflicts too
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IGitRepoCommand>()> command;
        std::string message;
    };
    const Case cases[] = {
        { "merge", [] { return makeGitRepoMergeCommand("feature", "main", {}); }, "stopped with conflicts in 2 files" },
        { "cherry-pick", [this] { return makeGitRepoCherryPickCommand({ featureA }); }, "stopped with conflicts in 1 file" },
        { "unknown branch", [] { return makeGitRepoMergeCommand("no-such-branch", "main", {}); }, "" }, // no conflicts: git's own words
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.tryGit(repo, {"merge", "--abort"});
        sandbox.tryGit(repo, {"cherry-pick", "--abort"});
        const GitCommandResult result = run(c.command());
        EXPECT_NE(result.exitCode, 0);
        if (c.message.empty())
            EXPECT_EQ(result.errorMessage.find("conflicts"), std::string::npos) << result.errorMessage;
        else
            EXPECT_EQ(result.errorMessage, c.message);
    }
}

// The file the message is composed from is written into the git folder only as
// a regular file of its own: a FIFO there would hold the writer until someone
// reads. The merge goes on with git's own message and leaves the FIFO alone.
TEST_F(MergeTest, AFifoWhereTheMessageIsComposedIsLeftAloneAndTheMergeGoesOn)
{
    const fs::path source = repo / ".git" / "vantor-merge-source";
    ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
    sandbox.git(repo, {"checkout", "-q", "-b", "side", base});
    sandbox.commitFile(repo, "s.txt", "side\n", "side work");
    sandbox.checkout(repo, "main");

    auto merging = std::async(std::launch::async, [&] { return run(makeGitRepoMergeCommand("refs/heads/side", "main", {})); });
    if (merging.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the merge waited on the FIFO";
        while (merging.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            const int both = ::open(source.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); // lets a reader or a writer go
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::close(both);
        }
    }
    const GitCommandResult result = merging.get();
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(sandbox.git(repo, {"log", "-1", "--format=%s"}), "Merge branch 'refs/heads/side'\n") << "git's message for the name given";
    EXPECT_TRUE(fs::is_fifo(source));
}
