// Stash, stage, unstage, revert, remove and commit on real repositories.
#include "desktop/commands/gitRepoCommitCommand.h"
#include "desktop/commands/gitRepoRemovePathsCommand.h"
#include "desktop/commands/gitRepoRevertPathsCommand.h"
#include "desktop/commands/gitRepoStageFileCommand.h"
#include "desktop/commands/gitRepoStagePathsCommand.h"
#include "desktop/commands/gitRepoStashActionCommand.h"
#include "desktop/commands/gitRepoStashCommand.h"
#include "desktop/git/gitOutputParsers.h"
#include "tests/desktop/commands/commandHarness.h"
#include "tests/support/gitTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace vantor::desktop;
using vantor::testing::runCommand;
using vantor::testing::ScriptedGit;
namespace fs = std::filesystem;

namespace {

// One repository with tracked.txt committed. The helpers read state through git itself, so a test
// compares what a command did with git's own view and not only with the command's result.
class WorkTreeTest : public vantor::testing::GitTest {
protected:
    // The commit is needed: git cannot stash in a repository without one, and tracked.txt gives
    // every stash a known text to differ from.
    void SetUp() override
    {
        repo = sandbox.makeRepo("repo");
        sandbox.commitFile(repo, "tracked.txt", "tracked\n", "first");
    }

    // `git stash list` prints one line per stash, so the newlines are the count; an empty list
    // prints nothing and gives 0.
    int stashCount()
    {
        const std::string list = sandbox.git(repo, {"stash", "list"});
        return static_cast<int>(std::count(list.begin(), list.end(), '\n'));
    }

    /** Only two stashes, "older" then "newer" (stash@{0}), each changing tracked.txt; a clean tree. */
    void stashOlderAndNewer()
    {
        // Clearing the list and restoring the file lets a loop call this once per case, even when
        // the case before left extra stashes or popped changes behind.
        sandbox.git(repo, {"stash", "clear"});
        sandbox.git(repo, {"checkout", "-q", "--", "tracked.txt"});
        sandbox.writeFile(repo, "tracked.txt", "older\n");
        sandbox.git(repo, {"stash", "push", "-q", "-m", "older"});
        // Stashing "older" put the committed text back, so both stashes are changes against the
        // same commit and do not build on each other.
        sandbox.writeFile(repo, "tracked.txt", "newer\n");
        sandbox.git(repo, {"stash", "push", "-q", "-m", "newer"});
    }

    /** `git status --porcelain` with names unquoted, one entry per line. */
    std::string status()
    {
        // With -z git prints names raw and ends each with a NUL, so turning NULs into newlines
        // gives readable lines. A staged rename takes two of them, the new name and then the old
        // one. --untracked-files=all lists the files inside an untracked folder instead of the
        // folder alone.
        std::string entries = sandbox.git(repo, {"status", "--porcelain", "-z", "--untracked-files=all"});
        std::ranges::replace(entries, '\0', '\n');
        return entries;
    }

    /**
     * The real git, except that another program pushes a stash right before
     * git first acts on a stash; `pushed` gets that stash's id.
     */
    vantor::desktop::GitProcessRunner pushingAStashBeforeGitActs(std::string& pushed)
    {
        // The lambda is an ordinary function that returns the real runner's awaitable, so the
        // extra stash is pushed before that git run begins. `pushed` is held by reference and must
        // outlive the returned runner.
        return [this, &pushed, real = vantor::testing::realGitRunner()](
                   std::vector<std::string> args, std::function<void(std::string)> onLine, vantor::desktop::GitRunInput input) {
            // args[0] and args[1] are "-C" and the folder, so args[2] is the git command and
            // args[3] its action; the size test keeps those reads in range. The check by rev-parse
            // passes through untouched, and so does "store", which puts a stash back. Once
            // `pushed` holds an id nothing more is pushed.
            if (args.size() > 3 && args[2] == "stash" && args[3] != "store" && pushed.empty()) {
                // Git needs a change to have something to stash. The push then restores the
                // committed text, so the command under test still meets a clean tree.
                sandbox.writeFile(repo, "tracked.txt", "pushed elsewhere\n");
                sandbox.git(repo, {"stash", "push", "-q", "-m", "pushed elsewhere"});
                pushed = sandbox.revParse(repo, "stash@{0}");
            }
            return real(std::move(args), std::move(onLine), std::move(input));
        };
    }

    fs::path repo;
};

} // namespace

TEST_F(WorkTreeTest, StashSavesChangesWithTheMessage)
{
    sandbox.writeFile(repo, "tracked.txt", "changed\n");
    const auto stash = makeGitRepoStashCommand("work in progress");
    const GitCommandResult result = runCommand(*stash, repo);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    // An empty status shows that the change left the working tree, and the list below shows that
    // it went into a stash.
    EXPECT_EQ(status(), "");
    EXPECT_NE(sandbox.git(repo, {"stash", "list"}).find("work in progress"), std::string::npos);
}

TEST_F(WorkTreeTest, StashWithNothingToSaveFails)
{
    const auto stash = makeGitRepoStashCommand("");
    const GitCommandResult result = runCommand(*stash, repo);
    // Git itself exits with 0 when there is nothing to stash, so the failure has to come from the
    // command, which reads git's message.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorMessage, "No local changes to save");
    EXPECT_EQ(sandbox.git(repo, {"stash", "list"}), "");
}

TEST_F(WorkTreeTest, StashActionsApplyPopAndDrop)
{
    sandbox.writeFile(repo, "tracked.txt", "first stash\n");
    sandbox.git(repo, {"stash", "push", "-q"});
    sandbox.writeFile(repo, "tracked.txt", "second stash\n");
    sandbox.git(repo, {"stash", "push", "-q"});

    // The id is looked up at the moment of the call, so index and id agree and each action is
    // allowed to run.
    auto run = [this](StashAction action, std::string ref) {
        const auto command = makeGitRepoStashActionCommand(action, ref, sandbox.revParse(repo, ref));
        return runCommand(*command, repo);
    };
    // The newest stash has index 0, so stash@{1} is the first one saved. Applying it leaves both
    // in the list.
    EXPECT_EQ(run(StashAction::apply, "stash@{1}").exitCode, 0);
    EXPECT_EQ(sandbox.readFile(repo, "tracked.txt"), "first stash\n");
    EXPECT_EQ(stashCount(), 2);
    // Apply left its changes in the file. They have to go before the pop, which would otherwise
    // meet local changes in the same file.
    sandbox.git(repo, {"checkout", "-q", "--", "tracked.txt"});

    EXPECT_EQ(run(StashAction::pop, "stash@{0}").exitCode, 0);
    EXPECT_EQ(sandbox.readFile(repo, "tracked.txt"), "second stash\n");
    EXPECT_EQ(stashCount(), 1);
    sandbox.git(repo, {"checkout", "-q", "--", "tracked.txt"});

    // The pop removed "second stash", so the first one has moved up from index 1 to index 0.
    EXPECT_EQ(run(StashAction::drop, "stash@{0}").exitCode, 0);
    EXPECT_EQ(sandbox.git(repo, {"stash", "list"}), "");
}

TEST_F(WorkTreeTest, AStashActionRefusesWhenItsIndexNoLongerNamesTheChosenStash)
{
    sandbox.writeFile(repo, "tracked.txt", "older\n");
    sandbox.git(repo, {"stash", "push", "-q", "-m", "older"});
    sandbox.writeFile(repo, "tracked.txt", "newer\n");
    sandbox.git(repo, {"stash", "push", "-q", "-m", "newer"});
    // Both ids are read before anything changes, as a user's view of the list would hold them.
    const std::string newer = sandbox.revParse(repo, "stash@{0}");
    const std::string older = sandbox.revParse(repo, "stash@{1}");

    struct Case {
        const char* what;
        std::function<void()> elsewhere; // what happens outside between the listing and the click
        StashAction action;
        std::string ref;
        std::string id;
    };
    // The cases run in order on one shared list. It starts as newer, older; the first case makes
    // it newest, newer, older; the second drops newer and leaves newest, older, so stash@{1} now
    // names older. The last two cases change nothing: index 5 lies past the end, and an empty id
    // is refused although stash@{0} exists.
    const Case cases[] = {
        {"a stash pushed elsewhere moved the chosen one down",
         [&] {
             sandbox.writeFile(repo, "tracked.txt", "newest\n");
             sandbox.git(repo, {"stash", "push", "-q", "-m", "newest"});
         },
         StashAction::drop, "stash@{0}", newer},
        {"the chosen one was dropped elsewhere: its place holds the next",
         [&] { sandbox.git(repo, {"stash", "drop", "-q", "stash@{1}"}); }, StashAction::pop, "stash@{1}", newer},
        {"the list got shorter than the index", [] {}, StashAction::apply, "stash@{5}", older},
        {"no id given", [] {}, StashAction::drop, "stash@{0}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.elsewhere();
        // The snapshots are taken after the outside change, so any difference found below was made
        // by the command.
        const std::string listed = sandbox.git(repo, {"stash", "list", "--format=%H"});
        const std::string worktree = sandbox.readFile(repo, "tracked.txt");
        const auto command = makeGitRepoStashActionCommand(c.action, c.ref, c.id);
        const GitCommandResult result = runCommand(*command, repo);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errorMessage, c.ref + " is no longer the stash you chose: the stash list has changed; nothing was done");
        EXPECT_EQ(sandbox.git(repo, {"stash", "list", "--format=%H"}), listed);
        EXPECT_EQ(sandbox.readFile(repo, "tracked.txt"), worktree);
    }
}

// The check and the action are two git runs: a stash pushed between them
// makes git pop or drop another one, which is stored back, never lost.
TEST_F(WorkTreeTest, AStashThatGitTookInsteadOfTheChosenOneIsStoredBack)
{
    struct Case {
        const char* what;
        StashAction action;
        std::string ref;
        const char* chosen; // the message of the stash the user chose
        const char* verb;
    };
    const Case cases[] = {
        {"drop the newest", StashAction::drop, "stash@{0}", "newer", "dropped"},
        {"drop an older one", StashAction::drop, "stash@{1}", "older", "dropped"},
        {"pop the newest", StashAction::pop, "stash@{0}", "newer", "popped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stashOlderAndNewer();
        // The id is read before the push, so it names what the user saw at that index.
        const std::string chosen = sandbox.revParse(repo, c.ref);
        const std::string newer = sandbox.revParse(repo, "stash@{0}");

        // A fresh empty string for each case lets the runner push its stash again; with an old id
        // in it, the runner would do nothing.
        std::string pushed;
        const auto command = makeGitRepoStashActionCommand(c.action, c.ref, chosen);
        const GitCommandResult result = runCommand(*command, repo, pushingAStashBeforeGitActs(pushed));

        // Without the extra push the index would still name the chosen stash and there would be
        // nothing to store back, so the case stops here if it did not happen.
        ASSERT_FALSE(pushed.empty());
        // After the push the list is pushed, newer, older. Git therefore takes the pushed stash at
        // stash@{0}, and newer at stash@{1}, where older stood when it was chosen.
        const std::string taken = c.ref == "stash@{0}" ? pushed : newer; // what stood at the place after the push
        // Git reports success here, but for the wrong stash, so the command must fail. Its text
        // gives the first seven digits of the id, and only a pop adds that changes are in the
        // working tree.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errorMessage, std::string("The stash list changed: git ") + c.verb + " another stash ("
                                           + taken.substr(0, 7) + ")"
                                           + (c.action == StashAction::pop ? ", and its changes are in the working tree" : "")
                                           + "; it is stored back as stash@{0}, and the stash you chose is still listed");
        std::string listed = sandbox.git(repo, {"stash", "list", "--format=%s"});
        std::vector<std::string> messages;
        // Splits the list into lines. Each line must end in a newline, as git prints them: without
        // one, find would give npos, and npos + 1 wraps to 0 and starts the loop over.
        for (std::size_t at = 0; at < listed.size();) {
            const std::size_t end = listed.find('\n', at);
            messages.push_back(listed.substr(at, end - at));
            at = end + 1;
        }
        // Storing a stash back can change the order: dropping newer from index 1 and storing it
        // gives newer, pushed, older. The messages are sorted so that only the set of stashes is
        // compared.
        std::sort(messages.begin(), messages.end());
        EXPECT_EQ(messages, (std::vector<std::string>{"On main: newer", "On main: older", "On main: pushed elsewhere"}))
            << "every stash is still listed, under its own message";
        // A stored stash always goes on top, so it comes back as stash@{0} even if it was taken
        // from index 1.
        EXPECT_EQ(sandbox.revParse(repo, "stash@{0}"), taken) << "the one git took is back on top";
    }
}

// Applying takes nothing from the list, so nothing could be stored back: a
// stash pushed between the check and git must not make git apply it instead.
TEST_F(WorkTreeTest, ApplyAppliesTheStashTheUserChoseWhenOneIsPushedBeforeGitActs)
{
    for (const std::string ref : {"stash@{0}", "stash@{1}"}) {
        SCOPED_TRACE(ref);
        stashOlderAndNewer();
        const std::string chosen = sandbox.revParse(repo, ref);
        // If git were given the index, the push would make it apply the wrong text: "pushed
        // elsewhere" for stash@{0}, and "newer" instead of "older" for stash@{1}.
        const std::string chosenText = ref == "stash@{0}" ? "newer\n" : "older\n";
        const std::string listed = sandbox.git(repo, {"stash", "list", "--format=%H"});

        std::string pushed;
        const auto command = makeGitRepoStashActionCommand(StashAction::apply, ref, chosen);
        const GitCommandResult result = runCommand(*command, repo, pushingAStashBeforeGitActs(pushed));

        ASSERT_FALSE(pushed.empty());
        EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
        EXPECT_EQ(sandbox.readFile(repo, "tracked.txt"), chosenText) << "the changes of the stash the user chose";
        // The list must be the one from before with the pushed stash on top: apply removes
        // nothing, and nothing is stored back.
        EXPECT_EQ(sandbox.git(repo, {"stash", "list", "--format=%H"}), pushed + "\n" + listed) << "no stash taken or lost";
    }
}

TEST_F(WorkTreeTest, StashActionRefusesUnknownActionsAndOptionLikeRefs)
{
    ScriptedGit git;
    // An id of full length, so that the refusals below are due to the action and the ref and not
    // to a missing id.
    const std::string id(40, 'a');
    const auto unknown = makeGitRepoStashActionCommand(static_cast<StashAction>(7), "stash@{0}", id);
    EXPECT_EQ(runCommand(*unknown, repo, git.runner()).exitCode, 1);
    const auto hostile = makeGitRepoStashActionCommand(StashAction::drop, "--all", id);
    EXPECT_EQ(runCommand(*hostile, repo, git.runner()).exitCode, 1);
    // Both are refused before the first git run, so not even the lookup of the index takes place.
    EXPECT_TRUE(git.calls.empty());
}

TEST(StashAction, AsksWhichStashTheIndexNamesRightBeforeItActs)
{
    ScriptedGit git;
    const std::string id(40, 'b');
    // The scripted answer to the lookup is the very id the command was given, so the check passes
    // and the pop goes ahead.
    git.runs = {{{id}, 0, {}}};
    const auto pop = makeGitRepoStashActionCommand(StashAction::pop, "stash@{2}", id);
    EXPECT_EQ(runCommand(*pop, "/repo", git.runner()).exitCode, 0);
    ASSERT_EQ(git.calls.size(), 2u);
    EXPECT_EQ(git.calls[0], (std::vector<std::string>{"-C", "/repo", "rev-parse", "--verify", "--quiet", "stash@{2}"}));
    // The pop is given the index and not the id, because git pops only an entry of the stash list.
    // This leaves the gap between check and action that the tests with a pushed stash cover.
    EXPECT_EQ(git.calls[1], (std::vector<std::string>{"-C", "/repo", "stash", "pop", "stash@{2}"}));
}

TEST(StashOutput, NothingToSaveIsAFailureWhateverGitSays)
{
    ScriptedGit git;
    // The first run exits with 0 and still has to fail, with git's "No local changes" line as the
    // text and not the error before it. The second run fails by exit code, and only its last error
    // is kept, without the "fatal: " prefix.
    git.runs = {{{"error: ignored", "No local changes to save"}, 0}, {{"error: first", "fatal: last"}, 1}};
    GitRepoStashCommand stash("m");
    GitCommandResult result = runCommand(stash, "/repo", git.runner());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorMessage, "No local changes to save");
    EXPECT_EQ(git.calls.at(0), (std::vector<std::string>{"-C", "/repo", "stash", "push", "-m", "m"}));
    result = runCommand(stash, "/repo", git.runner());
    EXPECT_EQ(result.errorMessage, "last");
}

TEST_F(WorkTreeTest, StageAndUnstageTakeNamesLiterally)
{
    // "*" must stage the file named "*", not everything; "-n" is a name, not git add's dry run.
    for (const char* name : {"*", "-n", "a b.txt", "ü.txt"})
        sandbox.writeFile(repo, name, "x\n");
    // This file is never selected. If "*" were read as a pattern, it would be staged along with
    // the others.
    sandbox.writeFile(repo, "other.txt", "x\n");

    const auto stage = makeGitRepoStagePathsCommand({"*", "-n", "a b.txt", "ü.txt"});
    EXPECT_EQ(runCommand(*stage, repo).exitCode, 0);
    EXPECT_EQ(status(), "A  *\nA  -n\nA  a b.txt\nA  ü.txt\n?? other.txt\n");

    // Read as a pattern, "*" would unstage all four names. Here "-n" and "a b.txt" must stay
    // staged.
    const auto unstage = makeGitRepoUnstagePathsCommand({"*", "ü.txt"});
    EXPECT_EQ(runCommand(*unstage, repo).exitCode, 0);
    EXPECT_EQ(status(), "A  -n\nA  a b.txt\n?? *\n?? other.txt\n?? ü.txt\n");
}

TEST_F(WorkTreeTest, RevertRestoresTrackedAndDeletesUntrackedInOneSelection)
{
    sandbox.writeFile(repo, "tracked.txt", "changed\n");
    sandbox.commitFile(repo, "staged.txt", "v1\n", "second");
    sandbox.writeFile(repo, "staged.txt", "v2\n");
    sandbox.git(repo, {"add", "staged.txt"});
    sandbox.writeFile(repo, "added.txt", "new\n");
    sandbox.git(repo, {"add", "added.txt"});
    sandbox.writeFile(repo, "untracked.txt", "junk\n");
    sandbox.writeFile(repo, "folder/inner.txt", "junk\n");
    sandbox.writeFile(repo, "keep.txt", "not selected\n");
    fs::remove(repo / "tracked.txt");
    sandbox.writeFile(repo, "tracked.txt", "changed again\n");

    // The selection covers each state at once: untracked, changed, staged over a commit, staged
    // but never committed, and an untracked folder, written with a trailing slash as git lists it.
    const auto revert = makeGitRepoRevertPathsCommand({"untracked.txt", "tracked.txt", "staged.txt", "added.txt", "folder/"});
    const GitCommandResult result = runCommand(*revert, repo);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(result.errorMessage, "");
    // added.txt is in no commit, so reverting it means taking it out of the index and deleting it.
    // Had either step been left out, it would be listed here beside keep.txt.
    EXPECT_EQ(status(), "?? keep.txt\n");
    EXPECT_EQ(sandbox.readFile(repo, "tracked.txt"), "tracked\n");
    EXPECT_EQ(sandbox.readFile(repo, "staged.txt"), "v1\n");
}

// What git writes on its error output as it lists the tracked files names no
// file: an untracked file named as such a line is still deleted, where it was
// taken for tracked and left in place while the revert said it was done.
TEST_F(WorkTreeTest, RevertTakesNoLineOfGitsErrorOutputForATrackedFile)
{
    sandbox.writeFile(repo, "notes.txt", "untracked\n");
    const vantor::desktop::GitProcessRunner git = vantor::testing::realGitRunner();
    // This lambda is a coroutine and its captured `git` lives in the lambda object, so `warning`
    // has to stay alive until the run is over. The arguments are taken by value, which keeps them
    // in the coroutine's own frame.
    const vantor::desktop::GitProcessRunner warning = [git](std::vector<std::string> args,
                                                            std::function<void(std::string)> onLine,
                                                            vantor::desktop::GitRunInput input) -> boost::asio::awaitable<int> {
        // Only the listing of tracked files gets the extra line. It goes to the error receiver if
        // the command set one, and otherwise in among the normal output, where it would pass for a
        // tracked file name.
        if (std::ranges::find(args, "ls-files") != args.end()) {
            if (input.onErrorLine)
                input.onErrorLine(std::string("notes.txt"));
            else
                onLine("notes.txt");
        }
        co_return co_await git(std::move(args), std::move(onLine), std::move(input));
    };
    const auto revert = makeGitRepoRevertPathsCommand({"notes.txt"});
    const GitCommandResult result = runCommand(*revert, repo, warning);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    // Git knows no such tracked file, so the revert has to delete it; an exit code of 0 alone
    // would not show that it did.
    EXPECT_FALSE(fs::exists(repo / "notes.txt"));
}

TEST_F(WorkTreeTest, RevertOfANestedRepositorySaysItWasSkipped)
{
    // An untracked folder that is a repository of its own: its history may exist nowhere else.
    const fs::path nested = sandbox.makeRepo("repo/nested");
    sandbox.commitFile(nested, "own.txt", "own history\n", "nested first");
    sandbox.writeFile(repo, "junk.txt", "junk\n");

    const auto revert = makeGitRepoRevertPathsCommand({"junk.txt", "nested/"});
    const GitCommandResult result = runCommand(*revert, repo);
    // A failure here does not mean that nothing changed: junk.txt is gone all the same, and only
    // the path named in the text was left alone.
    EXPECT_NE(result.exitCode, 0) << "nothing was removed there, so it is no success";
    EXPECT_EQ(result.errorMessage, "Skipped nested/: nested repositories and ignored files are not deleted");
    EXPECT_FALSE(fs::exists(repo / "junk.txt")) << "the rest of the selection is reverted";
    EXPECT_EQ(sandbox.readFile(nested, "own.txt"), "own history\n");
}

TEST_F(WorkTreeTest, RevertOfAGlobNameTouchesOnlyThatFile)
{
    sandbox.commitFile(repo, "*", "star\n", "star");
    sandbox.writeFile(repo, "*", "changed\n");
    // The two other files catch different mistakes: with "*" as a pattern, restoring would undo
    // this change, and deleting untracked files would remove precious.txt.
    sandbox.writeFile(repo, "tracked.txt", "changed\n");
    sandbox.writeFile(repo, "precious.txt", "untracked but not selected\n");

    const auto revert = makeGitRepoRevertPathsCommand({"*"});
    EXPECT_EQ(runCommand(*revert, repo).exitCode, 0);
    EXPECT_EQ(sandbox.readFile(repo, "*"), "star\n");
    EXPECT_EQ(sandbox.readFile(repo, "tracked.txt"), "changed\n");
    EXPECT_EQ(sandbox.readFile(repo, "precious.txt"), "untracked but not selected\n");
}

TEST_F(WorkTreeTest, RevertOfQuotedNamesAndInAnUnbornRepository)
{
    // Git prints a name with a tab, quotes or a backslash in quoted form unless asked for raw
    // output, so a command that compared printed names with the selected one would miss this file.
    const std::string odd = "tab\there \"q\" back\\slash";
    sandbox.commitFile(repo, odd, "v1\n", "odd");
    sandbox.writeFile(repo, odd, "v2\n");
    const auto revert = makeGitRepoRevertPathsCommand({odd});
    EXPECT_EQ(runCommand(*revert, repo).exitCode, 0);
    EXPECT_EQ(sandbox.readFile(repo, odd), "v1\n");

    // Without a first commit there is no HEAD to restore from, so reverting a staged file can only
    // mean removing it from the index and the disk.
    const fs::path unborn = sandbox.makeRepo("unborn");
    sandbox.writeFile(unborn, "new.txt", "x\n");
    sandbox.git(unborn, {"add", "new.txt"});
    const auto revertNew = makeGitRepoRevertPathsCommand({"new.txt"});
    EXPECT_EQ(runCommand(*revertNew, unborn).exitCode, 0);
    EXPECT_FALSE(fs::exists(unborn / "new.txt"));
}

TEST(UnquoteGitPath, ReadsGitsQuotedNames)
{
    struct Case { std::string_view printed, path; };
    // A quoted name loses its quotes and its escapes are decoded: octal 303 is 3*64 + 3 = 195
    // (0xc3) and 274 is 2*64 + 7*8 + 4 = 188 (0xbc), the two UTF-8 bytes of "ü". A name that
    // cannot be decoded comes back whole, quotes included, and a lone quote is not taken for an
    // opening and closing pair.
    const Case cases[] = {
        {"plain name", "plain name"},
        {R"("tab\there")", "tab\there"},
        {R"("new\nline \"q\" \\")", "new\nline \"q\" \\"},
        {R"("\303\274.txt")", "\xc3\xbc.txt"},
        {R"("bad\q")", R"("bad\q")"},   // unknown escape: left as printed
        {R"("cut\30")", R"("cut\30")"}, // short octal escape
        {R"(")", R"(")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(unquoteGitPath(c.printed), c.path);
    }
}

TEST_F(WorkTreeTest, RemoveDeletesTrackedFilesAndRefusesLocalChanges)
{
    sandbox.commitFile(repo, "gone.txt", "x\n", "second");
    const auto remove = makeGitRepoRemovePathsCommand({"gone.txt"});
    EXPECT_EQ(runCommand(*remove, repo).exitCode, 0);
    EXPECT_FALSE(fs::exists(repo / "gone.txt"));
    // The "D" in the first column means that the deletion is staged as well, not just done on
    // disk.
    EXPECT_EQ(status(), "D  gone.txt\n");

    // This text is in no commit, so deleting the file would lose it for good; the command has to
    // fail and leave it in place.
    sandbox.writeFile(repo, "tracked.txt", "precious change\n");
    const auto refused = makeGitRepoRemovePathsCommand({"tracked.txt"});
    const GitCommandResult result = runCommand(*refused, repo);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(result.errorMessage.empty());
    EXPECT_EQ(sandbox.readFile(repo, "tracked.txt"), "precious change\n");
}

TEST_F(WorkTreeTest, StageFileWritesContentKeepsItsModeAndStagesIt)
{
    sandbox.writeFile(repo, "run.sh", "#!/bin/sh\n");
    // The bit is set before the file is added, so the commit records it as executable.
    fs::permissions(repo / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
    sandbox.git(repo, {"add", "run.sh"});
    sandbox.git(repo, {"commit", "-q", "-m", "script"});

    // The Windows line endings must reach the file byte for byte, as the read below compares them.
    const auto stage = makeGitRepoStageFileCommand("run.sh", "#!/bin/sh\r\necho resolved\r\n");
    const GitCommandResult result = runCommand(*stage, repo);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(sandbox.readFile(repo, "run.sh"), "#!/bin/sh\r\necho resolved\r\n");
    EXPECT_EQ(status(), "M  run.sh\n");
    // `ls-files -s` starts each line with the six-digit mode. 100755 shows that the executable bit
    // survived the rewrite; a plain new file would be 100644.
    EXPECT_EQ(sandbox.git(repo, {"ls-files", "-s", "run.sh"}).substr(0, 6), "100755");

    // An empty text is still a text to write: the file becomes 0 bytes long. That differs from
    // leaving the argument out, which stages the file as it stands.
    const auto empty = makeGitRepoStageFileCommand("tracked.txt", "");
    EXPECT_EQ(runCommand(*empty, repo).exitCode, 0);
    EXPECT_EQ(fs::file_size(repo / "tracked.txt"), 0u);
    // No entry with ".vantor-" in its name may be left in the repository's top folder once the
    // writes are done.
    for (const auto& entry : fs::directory_iterator(repo))
        EXPECT_EQ(entry.path().filename().string().find(".vantor-"), std::string::npos) << entry.path();
}

TEST_F(WorkTreeTest, StageFileNeverWritesThroughALink)
{
    // The target lies beside the repository, so a write that followed the link would change a file
    // outside it.
    const fs::path outside = sandbox.path("outside.txt");
    sandbox.writeFile(sandbox.root(), "outside.txt", "must stay\n");
    fs::create_symlink(outside, repo / "link.txt");
    fs::create_directories(sandbox.path("elsewhere"));
    fs::create_directory_symlink(sandbox.path("elsewhere"), repo / "linkdir");

    // A link at the path itself is replaced by the resolved file.
    const auto stage = makeGitRepoStageFileCommand("link.txt", "resolved\n");
    EXPECT_EQ(runCommand(*stage, repo).exitCode, 0);
    EXPECT_EQ(sandbox.readFile(sandbox.root(), "outside.txt"), "must stay\n");
    EXPECT_FALSE(fs::is_symlink(repo / "link.txt"));
    EXPECT_EQ(sandbox.readFile(repo, "link.txt"), "resolved\n");

    struct Case { std::string path; };
    // Each path fails for its own reason: its folder is a link, its folder does not exist, it
    // climbs out of the repository, or it is absolute.
    const Case refused[] = {{"linkdir/file.txt"}, {"missing/file.txt"}, {"../outside.txt"}, {outside.string()}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path);
        ScriptedGit git;
        const auto command = makeGitRepoStageFileCommand(c.path, "evil\n");
        const GitCommandResult result = runCommand(*command, repo, git.runner());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errorMessage.starts_with("Could not write " + c.path)) << result.errorMessage;
        // The write comes before the staging, so when it is refused git is not called at all.
        EXPECT_TRUE(git.calls.empty());
    }
    EXPECT_FALSE(fs::exists(sandbox.path("elsewhere") / "file.txt"));
    EXPECT_EQ(sandbox.readFile(sandbox.root(), "outside.txt"), "must stay\n");
}

TEST_F(WorkTreeTest, StageFileWritesANewFileWithTheLongestName)
{
    // 255 bytes is the longest file name that common Linux file systems allow. A helper file named
    // after this one with anything added would be too long to create.
    const std::string name(255, 'r');
    const auto stage = makeGitRepoStageFileCommand(name, "resolved\n");
    const GitCommandResult result = runCommand(*stage, repo);
    EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(sandbox.readFile(repo, name), "resolved\n");
    EXPECT_EQ(status(), "A  " + name + "\n");
}

TEST_F(WorkTreeTest, StageFileLeavesAFolderInTheWayAlone)
{
    sandbox.writeFile(repo, "folder/inner.txt", "kept\n");
    const auto stage = makeGitRepoStageFileCommand("folder", "resolved\n");
    const GitCommandResult result = runCommand(*stage, repo);
    EXPECT_EQ(result.exitCode, 1);
    // The folder is neither replaced nor emptied, and the text says why the file could not be
    // written.
    EXPECT_EQ(result.errorMessage, "Could not write folder: a folder is in the way");
    EXPECT_EQ(sandbox.readFile(repo, "folder/inner.txt"), "kept\n");
}

TEST_F(WorkTreeTest, KeepOrDeleteAModifyDeleteConflict)
{
    sandbox.commitFile(repo, "both.txt", "base\n", "base");
    sandbox.git(repo, {"checkout", "-q", "-b", "side"});
    sandbox.git(repo, {"rm", "-q", "both.txt"});
    sandbox.git(repo, {"commit", "-q", "-m", "delete"});
    sandbox.checkout(repo, "main");
    sandbox.commitFile(repo, "both.txt", "ours\n", "modify");
    // One side deleted the file and the other changed it, so the merge must stop. Git leaves our
    // version on disk and marks the path as unmerged.
    EXPECT_NE(sandbox.tryGit(repo, {"merge", "side"}).exitCode, 0);

    // Without a text argument the command stages what is on disk, which settles the conflict in
    // favour of keeping the file.
    const auto keep = makeGitRepoStageFileCommand("both.txt");
    EXPECT_EQ(runCommand(*keep, repo).exitCode, 0);
    EXPECT_EQ(sandbox.git(repo, {"ls-files", "--unmerged"}), "");
    EXPECT_EQ(sandbox.git(repo, {"ls-files", "--", "both.txt"}), "both.txt\n");

    // Aborting returns to the state before the merge, so the same conflict can be produced again
    // for the opposite choice.
    sandbox.git(repo, {"merge", "--abort"});
    EXPECT_NE(sandbox.tryGit(repo, {"merge", "side"}).exitCode, 0);
    const auto remove = makeGitRepoStageFileRemovalCommand("both.txt");
    EXPECT_EQ(runCommand(*remove, repo).exitCode, 0);
    EXPECT_EQ(status(), "D  both.txt\n");
    EXPECT_FALSE(fs::exists(repo / "both.txt"));
}

TEST_F(WorkTreeTest, CommitTakesTheMessageAsOneArgumentAndAmends)
{
    sandbox.writeFile(repo, "tracked.txt", "changed\n");
    sandbox.git(repo, {"add", "tracked.txt"});
    // The leading dash checks that git receives this as the message and does not read it as
    // options.
    const std::string message = "-subject that looks like an option\n\nbody line";
    const auto commit = makeGitRepoCommitCommand(message, false);
    EXPECT_EQ(runCommand(*commit, repo).exitCode, 0);
    // The commit ends its message with one newline and `git log` adds another, hence the two.
    EXPECT_EQ(sandbox.git(repo, {"log", "-1", "--format=%B"}), message + "\n\n");
    const std::string first = sandbox.headId(repo);

    const auto amend = makeGitRepoCommitCommand("amended", true);
    EXPECT_EQ(runCommand(*amend, repo).exitCode, 0);
    EXPECT_EQ(sandbox.git(repo, {"log", "-1", "--format=%s"}), "amended\n");
    // An amended commit takes the place of the first one and so has the same parent. An additional
    // commit would have `first` itself as its parent.
    EXPECT_EQ(sandbox.revParse(repo, "HEAD~1"), sandbox.revParse(repo, first + "~1"));

    const auto empty = makeGitRepoCommitCommand("", false);
    const GitCommandResult result = runCommand(*empty, repo);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(sandbox.git(repo, {"log", "-1", "--format=%s"}), "amended\n");
}

TEST_F(WorkTreeTest, OneSideOfAStagedRenameTakesTheOtherAlong)
{
    // Given only the new name, git would unstage or delete the moved file and
    // leave its old name deleted in the index: the file would be in neither place.
    struct Case {
        const char* name;
        bool revert;
        std::vector<std::string> paths;
        std::string status;
    };
    // Reverting either name undoes the whole move and leaves a clean tree. Unstaging touches only
    // the index: tracked.txt is back there but missing on disk, hence " D", and the moved file
    // becomes untracked.
    const Case cases[] = {
        {"revert the new name", true, {"moved dir/new name.txt"}, ""},
        {"revert the old name", true, {"tracked.txt"}, ""},
        {"unstage the new name", false, {"moved dir/new name.txt"}, " D tracked.txt\n?? moved dir/new name.txt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset restores tracked.txt and the index, and clean removes untracked leftovers, so each
        // case starts from the commit.
        sandbox.git(repo, {"reset", "-q", "--hard"});
        sandbox.git(repo, {"clean", "-fdq"});
        // `git mv` does not create the target folder, so it has to exist beforehand.
        fs::create_directories(repo / "moved dir");
        sandbox.git(repo, {"mv", "tracked.txt", "moved dir/new name.txt"});
        // The cases rest on git seeing one rename and not a deletion plus an addition. The old
        // name follows on a line of its own.
        ASSERT_EQ(status(), "R  moved dir/new name.txt\ntracked.txt\n");

        const auto command = c.revert ? makeGitRepoRevertPathsCommand(c.paths) : makeGitRepoUnstagePathsCommand(c.paths);
        const GitCommandResult result = runCommand(*command, repo);
        EXPECT_EQ(result.exitCode, 0) << result.errorMessage;
        EXPECT_EQ(status(), c.status);
        // Wherever the file ends up, its text must be intact: under the old name after a revert,
        // under the new one after unstaging.
        if (c.revert)
            EXPECT_EQ(sandbox.readFile(repo, "tracked.txt"), "tracked\n");
        else
            EXPECT_EQ(sandbox.readFile(repo, "moved dir/new name.txt"), "tracked\n");
    }
}
