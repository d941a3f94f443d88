// Interactive rebase end to end: the planned script, its stops, and continue,
// skip and abort through the sequencer action.
#include "desktop/commands/gitRepoInteractiveRebaseCommand.h"
#include "desktop/commands/gitRepoSequencerActionCommand.h"
#include "desktop/commands/rebaseFolders.h"
#include "desktop/commands/rebaseState.h"
#include "tests/desktop/commands/commandHarness.h"
#include "tests/support/gitTest.h"
#include "tests/support/process.h"
#include "tests/support/scopedWorkingFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

using namespace vantor::desktop;
using vantor::testing::runCommand;
using vantor::testing::ScriptedGit;
namespace fs = std::filesystem;

namespace {

/** Five commits c1 … c5 above a base, each adding its own file; the folder name needs quoting. */
class RebaseTest : public vantor::testing::GitTest {
protected:
    // Builds c1 at ids[0] up to c5 at ids[4]. Every commit adds a separate file, so a plan may
    // reorder or drop them without conflicts, and the files that remain show which commits were
    // applied.
    void SetUp() override
    {
        repo = sandbox.makeRepo("it's a repo");
        base = sandbox.commitFile(repo, "a.txt", "base\n", "base");
        for (int i = 1; i <= 5; ++i)
            ids.push_back(sandbox.commitFile(repo, "f" + std::to_string(i), "c" + std::to_string(i) + "\n", "c" + std::to_string(i)));
        tip = ids.back();
    }

    // Counts commits from 1, like the names c1 to c5: step(3, A::squash) gives ids[2], subject
    // "c3" and history position 2. A number outside the fixture's commits makes ids.at throw.
    // Leaving out the message of a reword means the commit keeps its own.
    RebasePlanStep step(int commit, RebaseAction action, std::optional<std::string> message = std::nullopt)
    {
        return {ids.at(commit - 1), "c" + std::to_string(commit), action, std::move(message), static_cast<std::size_t>(commit - 1)};
    }

    // Runs a plan to its end or its first stop and hands back the result unjudged, because several
    // tests expect a failure. An empty onto stands for base. Commits that the plan does not list
    // disappear from the rebased branch.
    GitCommandResult rebase(std::vector<RebasePlanStep> steps, std::string onto = {})
    {
        const auto command = makeGitRepoInteractiveRebaseCommand(RebasePlan{onto.empty() ? base : onto, std::move(steps)});
        return runCommand(*command, repo);
    }

    GitCommandResult sequencer(SequencerAction action)
    {
        const auto command = makeGitRepoSequencerActionCommand(SequencerState::rebase, action);
        return runCommand(*command, repo);
    }

    /** Subjects from HEAD down to the commit after the base. */
    std::string subjects() { return sandbox.git(repo, {"log", "--format=%s", base + "..HEAD"}); }
    /** The whole message as stored (log adds one line feed of its own). */
    std::string message(std::string_view rev = "HEAD")
    {
        // Takes off exactly one character, so a stored message "base\n", printed as "base\n\n",
        // comes back as "base\n". Its own final line feed stays and is part of what the tests
        // compare.
        const std::string printed = sandbox.git(repo, {"log", "-1", "--format=%B", std::string(rev)});
        return printed.substr(0, printed.size() - 1);
    }
    // The message folder has to outlive a stop, since later rewords read from it, and has to be
    // gone once the rebase ends. Tests therefore check this together with inProgress(), which
    // reads the state from disk again at each call.
    bool messagesKept() { return fs::exists(rebaseMessageDir(repo)); }
    bool inProgress() { return readRebaseState(repo).inProgress; }

    fs::path repo;
    std::string base, tip;
    std::vector<std::string> ids;
};

/** c1 and c2 both change a.txt, so c2 without c1 conflicts. */
class ConflictingRebaseTest : public RebaseTest {
protected:
    // Replaces the parent's SetUp without calling it, so ids holds two commits here and step(3,
    // ...) would throw. The files f1 to f5 do not exist in this repository.
    void SetUp() override
    {
        repo = sandbox.makeRepo("repo");
        base = sandbox.commitFile(repo, "a.txt", "base\n", "base");
        ids.push_back(sandbox.commitFile(repo, "a.txt", "one\n", "c1"));
        ids.push_back(sandbox.commitFile(repo, "a.txt", "two\n", "c2"));
        tip = ids.back();
    }
};

} // namespace

TEST_F(RebaseTest, EveryActionAndAReorderInOnePlan)
{
    using A = RebaseAction;
    // The plan leaves two commits: c2 alone, then c1 with c3 and c5 folded into it. c4 is dropped,
    // so f4 must be missing from the work tree.
    const GitCommandResult result = rebase({step(2, A::pick), step(1, A::reword, "Reworded one\n\nwith a body\n"),
                                            step(3, A::squash), step(4, A::drop), step(5, A::fixup)});
    ASSERT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_FALSE(inProgress());
    EXPECT_EQ(subjects(), "Reworded one\nc2\n");
    // The text given for the reword is the whole message: the squashed c3 and the fixup c5 add
    // nothing to it.
    EXPECT_EQ(message(), "Reworded one\n\nwith a body\n");
    // The empty format suppresses the commit header, leaving just the names of the files the
    // commit touches.
    EXPECT_EQ(sandbox.git(repo, {"show", "--format=", "--name-only", "HEAD"}), "f1\nf3\nf5\n");
    EXPECT_EQ(sandbox.git(repo, {"show", "--format=", "--name-only", "HEAD~1"}), "f2\n");
    EXPECT_FALSE(fs::exists(repo / "f4"));
    EXPECT_FALSE(messagesKept());
}

TEST_F(RebaseTest, TwoRewordsAndAnUnchangedRewordKeepTheirOwnMessages)
{
    using A = RebaseAction;
    // The first message holds quotes and a command substitution. If a shell expanded it, a file
    // named pwned would appear and the subject would differ. The second step has no text, so c2
    // must keep its subject and not take that of a neighbour.
    const GitCommandResult result = rebase({step(1, A::reword, "first 'quoted' $(touch pwned)"), step(2, A::reword),
                                            step(3, A::reword, "third"), step(4, A::pick), step(5, A::pick)});
    ASSERT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(subjects(), "c5\nc4\nthird\nc2\nfirst 'quoted' $(touch pwned)\n");
    EXPECT_FALSE(fs::exists(repo / "pwned"));
}

TEST_F(RebaseTest, EditStopIsReportedAsAStopAndContinues)
{
    using A = RebaseAction;
    const GitCommandResult result = rebase({step(1, A::pick), step(2, A::edit), step(3, A::reword, "three, reworded")});
    // A stop for editing comes back as exit code 1 with an explanation, so the exit code alone
    // does not tell it from a failure. The rebase state read next does.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorMessage, "Stopped at " + ids[1].substr(0, 7) + " for editing: amend it, then continue the rebase");
    ASSERT_TRUE(inProgress());
    EXPECT_EQ(readRebaseState(repo).stoppedSha, ids[1]);
    // The reword after the stop still needs its message file.
    EXPECT_TRUE(fs::exists(rebaseMessageDir(repo) / "msg-0"));

    // Amending gives the stopped commit a new id and subject. The steps still to come must build
    // on that commit, and the later reword must change c3 and leave this message alone.
    sandbox.git(repo, {"commit", "-q", "--amend", "-m", "c2, edited"});
    const GitCommandResult continued = sequencer(SequencerAction::continueOperation);
    EXPECT_EQ(continued.exitCode, 0) << continued.errorMessage;
    EXPECT_FALSE(inProgress());
    EXPECT_EQ(subjects(), "three, reworded\nc2, edited\nc1\n");
    EXPECT_FALSE(messagesKept());
}

TEST_F(RebaseTest, ContinueIntoTheNextEditIsAStopToo)
{
    using A = RebaseAction;
    EXPECT_EQ(rebase({step(1, A::edit), step(2, A::edit)}).exitCode, 1);
    // The stop at c2 is reached by the sequencer command, not by the one that started the rebase,
    // and both must report it in the same words. The next continue has no stop left and ends with
    // 0.
    const GitCommandResult next = sequencer(SequencerAction::continueOperation);
    EXPECT_EQ(next.exitCode, 1);
    EXPECT_TRUE(next.errorMessage.starts_with("Stopped at " + ids[1].substr(0, 7))) << next.errorMessage;
    EXPECT_EQ(sequencer(SequencerAction::continueOperation).exitCode, 0);
    EXPECT_FALSE(inProgress());
}

TEST_F(RebaseTest, RefusesToStartOverAStoppedRebase)
{
    using A = RebaseAction;
    // Stops at c1 while the text for c2 waits in msg-0. Message files are numbered by the messages
    // in the plan, not by its steps, so the second step's text gets number 0.
    rebase({step(1, A::edit), step(2, A::reword, "kept message")});
    const fs::path message = rebaseMessageDir(repo) / "msg-0";
    ASSERT_TRUE(fs::exists(message));

    // This plan's message would also be called msg-0. The refusal has to come before any file is
    // written, or the waiting rebase would later commit "intruder" as the message of c2.
    const GitCommandResult second = rebase({step(1, A::reword, "intruder")});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.errorMessage, "A rebase is already in progress: continue or abort it first");
    std::ifstream in(message, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept message");

    EXPECT_EQ(sequencer(SequencerAction::continueOperation).exitCode, 0);
    EXPECT_EQ(subjects(), "kept message\nc1\n"); // c3 to c5 were not in the plan: dropped
}

TEST_F(RebaseTest, AbortReturnsToTheOriginalCommitsAndTidies)
{
    using A = RebaseAction;
    // By the time the rebase stops at c2, c1 has already been rewritten with a new message.
    // Comparing HEAD with the old tip after the abort shows that the rewritten commit is no longer
    // on the branch.
    rebase({step(1, A::reword, "never"), step(2, A::edit), step(3, A::pick)});
    ASSERT_TRUE(inProgress());
    EXPECT_TRUE(messagesKept());
    EXPECT_EQ(sequencer(SequencerAction::abort).exitCode, 0);
    EXPECT_FALSE(inProgress());
    EXPECT_FALSE(messagesKept());
    EXPECT_EQ(sandbox.headId(repo), tip);
}

TEST_F(RebaseTest, WorksFromARelativeRepositoryPath)
{
    using A = RebaseAction;
    // The repository is passed as a bare folder name that resolves only from its parent. Git runs
    // the script's exec lines from the top of the work tree, where a message path relative to the
    // parent would not be found.
    std::optional<vantor::testing::ScopedWorkingFolder> inParent(std::in_place, repo.parent_path());
    const auto command = makeGitRepoInteractiveRebaseCommand(
        RebasePlan{base, {step(1, A::reword, "relative"), step(2, A::pick), step(3, A::pick), step(4, A::pick), step(5, A::pick)}});
    const GitCommandResult result = runCommand(*command, repo.filename());
    inParent.reset();
    ASSERT_EQ(result.exitCode, 0) << result.errorMessage;
    // Five commits are kept in order, so c5 is HEAD and HEAD~4 is the reworded c1.
    EXPECT_EQ(message("HEAD~4"), "relative\n");
}

TEST_F(RebaseTest, InvalidOntoFailsWithGitsTextAndLeavesNothing)
{
    // "--root" is a real option of git rebase. It has to reach git as the name of a revision,
    // which does not exist, so that git refuses it and does not rewrite the history from its first
    // commit.
    const GitCommandResult result = rebase({step(1, RebaseAction::pick)}, "--root");
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(result.errorMessage.empty());
    EXPECT_FALSE(inProgress());
    EXPECT_FALSE(messagesKept());
    EXPECT_EQ(sandbox.headId(repo), tip);
}

TEST_F(RebaseTest, FromASubfolderTheStopIsReportedAndTheMessagesKept)
{
    using A = RebaseAction;
    fs::create_directories(repo / "sub" / "deeper");
    const auto command = makeGitRepoInteractiveRebaseCommand(
        RebasePlan{base, {step(1, A::pick), step(2, A::edit), step(3, A::reword, "three, reworded")}});
    // The command starts two levels below the top, yet the rebase state and the messages belong to
    // the repository's own git folder. Looking for .git under the given folder would miss the stop
    // and tidy away the message that c3 still needs.
    const GitCommandResult result = runCommand(*command, repo / "sub" / "deeper");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorMessage, "Stopped at " + ids[1].substr(0, 7) + " for editing: amend it, then continue the rebase");
    EXPECT_TRUE(inProgress());
    EXPECT_TRUE(fs::exists(rebaseMessageDir(repo) / "msg-0")) << "the reword after the stop still needs it";
    EXPECT_FALSE(fs::exists(repo / "sub" / "deeper" / ".git"));
    EXPECT_EQ(sequencer(SequencerAction::continueOperation).exitCode, 0);
    EXPECT_EQ(subjects(), "three, reworded\nc2\nc1\n");
}

TEST_F(RebaseTest, AFolderThatIsNoWorkingTreeIsRefusedAndLeftAlone)
{
    struct Case { const char* what; fs::path folder; std::string gitWords; };
    const fs::path plain = sandbox.path("plain folder");
    fs::create_directories(plain);
    const fs::path bare = sandbox.makeBareRepo("bare.git");
    // Each case pairs a folder with a fragment of git's own error text, so the test also shows
    // that the user gets git's reason for the refusal.
    const Case cases[] = {
        {"a plain folder", plain, "not a git repository"},
        {"a bare repository", bare, "must be run in a work tree"},
        {"a missing folder", sandbox.path("gone"), "cannot change to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto command = makeGitRepoInteractiveRebaseCommand(RebasePlan{base, {step(1, RebaseAction::edit)}});
        const GitCommandResult result = runCommand(*command, c.folder);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.errorMessage.find(c.gitWords), std::string::npos) << result.errorMessage;
        EXPECT_FALSE(fs::exists(c.folder / ".git"));
        // In a bare repository the folder is itself the git folder, so a message folder would lie
        // directly inside it and the check for .git would not notice it.
        EXPECT_FALSE(fs::exists(c.folder / "vantor-rebase-msgs"));
    }
    EXPECT_FALSE(fs::exists(sandbox.path("gone")));
}

TEST_F(RebaseTest, TheScriptGitReceives)
{
    // The scripted runs are used up in call order. Each holds error lines, an exit code, a
    // callback that runs during the call, and output lines. Adding or moving a git call in the
    // command shifts these answers and the indexes checked below.
    ScriptedGit git;
    std::string todo, firstMessage;
    std::vector<std::string> files;
    git.runs = {{{}, 0, {}, {repo.string()}},        // rev-parse --show-toplevel
                {{}, 0, {}, {"sha1"}},               // rev-parse --show-object-format
                {{}, 0, {}, {"commit", "commit"}},   // cat-file --batch-check of every id: each a commit
                {{}, 0, [&] {
                     // The files are read while the scripted rebase is running, because the
                     // command removes the folder as soon as it finds no rebase in progress
                     // afterwards.
                     const fs::path dir = rebaseMessageDir(repo);
                     for (const auto& entry : fs::directory_iterator(dir))
                         files.push_back(entry.path().filename().string());
                     std::ifstream todoIn(dir / "git-rebase-todo", std::ios::binary);
                     todo.assign(std::istreambuf_iterator<char>(todoIn), {});
                     std::ifstream messageIn(dir / "msg-0", std::ios::binary);
                     firstMessage.assign(std::istreambuf_iterator<char>(messageIn), {});
                 }}};
    // Plants a leftover folder from a supposed earlier run, which has to be cleared before the new
    // files are written.
    fs::create_directories(rebaseMessageDir(repo) / "stale");
    using A = RebaseAction;
    // The onto value is a revision expression and goes to git as given; the demand for a full id
    // applies to the steps. The carriage return checks that a message is written byte for byte.
    GitRepoInteractiveRebaseCommand command(RebasePlan{"main~2", {step(1, A::reword, "one\r\n"), step(2, A::reword, "two")}});
    const GitCommandResult result = runCommand(command, repo, git.runner());
    EXPECT_EQ(result.exitCode, 0);

    const std::string dir = rebaseMessageDir(repo).string(); // holds a quote: "it's a repo"
    // Writes the path as a single-quoted shell word: the quote is closed, an escaped quote added,
    // and the quoting opened again, so /x/it's becomes '/x/it'\''s. The closing quote is left off
    // on purpose, and the expectations add it after the file name. This works for a path with one
    // quote in it.
    const std::string quotedDir = "'" + dir.substr(0, dir.find('\'')) + "'\\''" + dir.substr(dir.find('\'') + 1);
    EXPECT_EQ(git.calls.at(0), (std::vector<std::string>{"-C", repo.string(), "rev-parse", "--show-toplevel"}));
    EXPECT_EQ(git.calls.at(1), (std::vector<std::string>{"-C", repo.string(), "rev-parse", "--show-object-format"}));
    EXPECT_EQ(git.calls.at(2), (std::vector<std::string>{"-C", repo.string(), "cat-file", "--batch-check=%(objecttype)"}));
    // One line goes in per step, in plan order, so the answers can be matched to steps by
    // position. The ^{commit} suffix makes git resolve the id to a commit, which fails for a blob
    // or a tree.
    EXPECT_EQ(git.standardInputs.at(2), ids[0] + "^{commit}\n" + ids[1] + "^{commit}\n");
    EXPECT_EQ(git.calls.at(3), (std::vector<std::string>{"-C", repo.string(), "rebase", "-i", "--end-of-options", "main~2"}));
    EXPECT_EQ(git.environments.at(3), (std::vector<std::string>{"GIT_SEQUENCE_EDITOR=cp " + quotedDir + "/git-rebase-todo'"}));
    // A directory iterator gives its entries in no particular order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"git-rebase-todo", "msg-0", "msg-1"})); // the stale folder went
    EXPECT_EQ(firstMessage, "one\r\n");
    EXPECT_EQ(todo.find("@@VANTOR_MSGFILE_"), std::string::npos) << todo;
    EXPECT_NE(todo.find("git commit --amend -F " + quotedDir + "/msg-1'\n"), std::string::npos) << todo;
    // A reword is written as a pick with exec lines around it. The line before the pick saves the
    // id of HEAD to head-0, so the state before the pick is on disk when the amend from the
    // message file comes up.
    EXPECT_TRUE(todo.starts_with("exec git rev-parse --verify HEAD >" + quotedDir + "/head-0'\npick " + ids[0] + "\n")) << todo;
    EXPECT_FALSE(messagesKept()); // no rebase in progress afterwards: tidied
}

TEST_F(RebaseTest, GitsOwnTodoHoldsExactlyThePlannedSteps)
{
    using A = RebaseAction;
    // The edit comes first so that git halts with nearly the whole plan ahead of it, and its own
    // copy of the list can be compared with the plan.
    const GitCommandResult result = rebase({step(1, A::edit), step(3, A::pick), step(2, A::drop),
                                            step(4, A::reword, "four"), step(5, A::fixup)});
    ASSERT_EQ(result.exitCode, 1) << result.errorMessage;
    // What git itself holds, done and still to do, read from its state folder.
    const RebaseState state = readRebaseState(repo);
    ASSERT_TRUE(state.inProgress);
    struct Planned { RebaseAction action; std::string id; };
    // The order is that of the plan, not of the history: c3 stands before c2. The exec lines
    // around the reword must not show up as steps, or the size check would find more than five.
    const std::vector<Planned> planned = {{A::edit, ids[0]}, {A::pick, ids[2]}, {A::drop, ids[1]},
                                          {A::pick, ids[3]}, {A::fixup, ids[4]}}; // a reword is picked, then amended
    ASSERT_EQ(state.steps.size(), planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(state.steps[i].action, planned[i].action);
        EXPECT_EQ(state.steps[i].commitId, planned[i].id);
    }
    EXPECT_EQ(sequencer(SequencerAction::continueOperation).exitCode, 0);
    EXPECT_EQ(subjects(), "four\nc3\nc1\n");
}

TEST_F(RebaseTest, APlanWithAnIdThatIsNoFullObjectIdIsRefusedBeforeAnythingIsWritten)
{
    using A = RebaseAction;
    const std::string hostile[] = {ids[1] + "\nexec touch pwned", "exec touch pwned", ids[1].substr(0, 12), "HEAD~1",
                                   ids[1] + " ", std::string(64, 'a')};
    for (const std::string& id : hostile) {
        SCOPED_TRACE(id);
        std::vector<RebasePlanStep> steps{step(1, A::pick), step(2, A::pick), step(3, A::pick)};
        // The list is built anew in each round because rebase() takes it over. Index 1 is reported
        // to the user as step 2.
        steps[1].commitId = id;
        const GitCommandResult result = rebase(std::move(steps));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errorMessage, "Step 2 of the plan has no full commit id (40 hexadecimal digits); nothing was changed");
        EXPECT_FALSE(inProgress());
        EXPECT_FALSE(messagesKept());
        EXPECT_EQ(sandbox.headId(repo), tip);
        EXPECT_FALSE(fs::exists(repo / "pwned"));
    }
}

// Well-formed ids that name no commit here: git would stop on the step with
// the rebase begun (HEAD detached, its state folder written).
TEST_F(RebaseTest, APlanWithAnIdOfNoCommitIsRefusedBeforeAnythingIsWritten)
{
    using A = RebaseAction;
    const fs::path other = sandbox.makeRepo("other");
    // rev-parse ends its output with a line feed; the first 40 characters are the id alone.
    const std::string blob = sandbox.git(repo, {"rev-parse", "HEAD:f1"}).substr(0, 40);
    const std::string tree = sandbox.git(repo, {"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    struct Case { const char* what; std::string id; };
    const Case cases[] = {
        {"no object at all", std::string(40, '0')},
        {"a blob", blob},
        {"a tree", tree},
        {"a commit of another repository", sandbox.commitFile(other, "x", "x\n", "elsewhere")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A drop applies nothing, but its id is checked like that of a pick, so a plan with a
        // wrong id fails before git begins.
        for (RebaseAction action : {A::pick, A::drop}) {
            std::vector<RebasePlanStep> steps{step(1, A::pick), step(2, A::pick), step(3, A::pick)};
            steps[2].commitId = c.id;
            steps[2].action = action;
            const GitCommandResult result = rebase(std::move(steps));
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.errorMessage, "Step 3 of the plan names no commit of this repository (" + c.id.substr(0, 7)
                                               + "); nothing was changed");
            EXPECT_FALSE(inProgress());
            EXPECT_FALSE(fs::exists(repo / ".git" / "rebase-merge"));
            EXPECT_FALSE(messagesKept());
            // symbolic-ref fails on a detached HEAD, so this answer shows that HEAD is still
            // attached to the branch and not merely at the same commit.
            EXPECT_EQ(sandbox.git(repo, {"symbolic-ref", "--short", "HEAD"}), "main\n");
            EXPECT_EQ(sandbox.headId(repo), tip);
        }
    }
}

// git reads the plan's ids on its standard input: a plan longer than a
// command line can hold is checked whole, and reaches git as a file.
TEST_F(RebaseTest, APlanOfFortyThousandStepsIsCheckedWholeBeforeGitRebases)
{
    constexpr std::size_t planned = 40000;
    const fs::path history = sandbox.makeRepo("forty thousand");
    std::string stream;
    // Runs from 0 to 40000 inclusive and makes 40001 commits: the first is the commit to rebase
    // onto, the others are the steps.
    for (std::size_t n = 0; n <= planned; ++n) {
        const std::string message = "c" + std::to_string(n) + "\n";
        // The stream names no parent, so fast-import puts each commit on top of the one before it
        // on the branch. The number after "data" must be the exact byte count of the message: 3
        // for "c0\n", 7 for "c40000\n".
        stream += "commit refs/heads/main\ncommitter Ann <ann@example.org> " + std::to_string(1700000000 + n)
            + " +0000\ndata " + std::to_string(message.size()) + "\n" + message + "\n";
    }
    // glibc hands fast-import its heap a page at a time otherwise: minutes instead of a second.
    const auto imported = vantor::testing::runProcess({"git", "-C", history.string(), "fast-import", "--quiet"}, {},
                                                      {"MALLOC_TOP_PAD_=268435456"}, stream);
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // Oldest first, so the front of the list is the base and commits[n] belongs to step n.
    std::istringstream listed(sandbox.git(history, {"rev-list", "--reverse", "main"}));
    std::vector<std::string> commits;
    for (std::string id; std::getline(listed, id);)
        commits.push_back(id);
    ASSERT_EQ(commits.size(), planned + 1);
    const std::string tree = sandbox.git(history, {"rev-parse", "main^{tree}"}).substr(0, 40);

    struct Case {
        const char* what;
        std::optional<std::string> lastStep; // in place of the last commit
    };
    const Case cases[] = {
        {"every step a commit", std::nullopt},
        {"the last step a tree", tree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RebasePlan plan{commits.front(), {}};
        for (std::size_t n = 1; n <= planned; ++n)
            plan.steps.push_back({commits[n], "c" + std::to_string(n), RebaseAction::pick, std::nullopt, n - 1});
        if (c.lastStep)
            plan.steps.back().commitId = *c.lastStep;

        // git rebase itself is not run: it takes minutes over a plan this long.
        std::vector<std::string> rebaseCall;
        std::string todo;
        GitProcessRunner real = vantor::testing::realGitRunner();
        GitProcessRunner runner = [&](std::vector<std::string> args, std::function<void(std::string)> onLine,
                                      GitRunInput input) -> boost::asio::awaitable<int> {
            // Calls look like "-C", folder, subcommand, so the subcommand is at index 2. Every
            // call but the rebase goes to the real git, which means the check of all the ids
            // really takes place.
            if (args.size() < 3 || args[2] != "rebase")
                co_return co_await real(std::move(args), std::move(onLine), std::move(input));
            rebaseCall = std::move(args);
            std::ifstream in(rebaseMessageDir(history) / "git-rebase-todo", std::ios::binary);
            todo.assign(std::istreambuf_iterator<char>(in), {});
            co_return 1;
        };
        GitRepoInteractiveRebaseCommand command(std::move(plan));
        const GitCommandResult result = runCommand(command, history, runner);

        if (c.lastStep) {
            EXPECT_EQ(result.errorMessage, "Step 40000 of the plan names no commit of this repository (" + tree.substr(0, 7)
                                               + "); nothing was changed");
            // An empty record means the runner saw no rebase call: one bad id at the very end
            // holds back the whole plan.
            EXPECT_TRUE(rebaseCall.empty());
            continue;
        }
        EXPECT_EQ(result.exitCode, 1) << result.errorMessage; // what the stand-in for git rebase said
        EXPECT_EQ(rebaseCall, (std::vector<std::string>{"-C", history.string(), "rebase", "-i", "--end-of-options",
                                                        commits.front()}));
        EXPECT_EQ(std::count(todo.begin(), todo.end(), '\n'), static_cast<std::ptrdiff_t>(planned));
        EXPECT_TRUE(todo.starts_with("pick " + commits[1] + "\n"));
        EXPECT_TRUE(todo.ends_with("pick " + commits.back() + "\n"));
    }
}

// The plan goes ahead only when git answered "commit" for every one of its steps.
TEST(RebaseCheck, APlanGitDidNotCheckWholeIsRefused)
{
    // Invented ids of the right length and digits, so the format check lets them through and the
    // outcome depends on the scripted answer alone.
    const std::string first(40, 'a');
    const std::string second(40, 'b');
    struct Case {
        const char* what;
        ScriptedGit::Run check;
        std::string message;
    };
    // Exit code 0 with too few answers is refused just like a failing git. In the last case the
    // error wins over the one "commit" that was printed, and the message appears without its
    // "fatal: " prefix.
    const Case cases[] = {
        {"no answer at all", {{}, 0, {}}, "git checked 0 of 2 steps"},
        {"one answer of two", {{}, 0, {}, {"commit"}}, "git checked 1 of 2 steps"},
        {"git failed", {{"fatal: unable to read the object database"}, 128, {}, {"commit"}},
         "unable to read the object database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedGit git;
        // The first two answers give the top folder and the object format; the case under test
        // answers the third call, the check of the ids.
        git.runs = {{{}, 0, {}, {"/repo"}}, {{}, 0, {}, {"sha1"}}, c.check};
        GitRepoInteractiveRebaseCommand command(RebasePlan{
            std::string(40, 'c'), {{first, "one", RebaseAction::pick, {}, 0}, {second, "two", RebaseAction::pick, {}, 1}}});
        const GitCommandResult result = runCommand(command, "/repo", git.runner());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errorMessage, "Cannot check the commits of the plan: " + c.message + "; nothing was changed");
        EXPECT_EQ(git.calls.size(), 3u) << "git rebase never ran";
    }
}

TEST(RebaseObjectFormat, ASha256RepositoryTakesItsSixtyFourDigitIdsAndRefusesShorterOnes)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path repo = sandbox.path("sha256");
    fs::create_directories(repo);
    sandbox.git(repo, {"init", "-q", "--object-format=sha256", "-b", "main"});
    const std::string base = sandbox.commitFile(repo, "a.txt", "base\n", "base");
    const std::string first = sandbox.commitFile(repo, "b.txt", "b\n", "b");
    const std::string second = sandbox.commitFile(repo, "c.txt", "c\n", "c");
    ASSERT_EQ(first.size(), 64u);

    using A = RebaseAction;
    // Forty digits would be a full id in a SHA-1 repository. Here they are just a prefix of the
    // real one, so the required length must follow the repository's object format.
    GitRepoInteractiveRebaseCommand shortIds(RebasePlan{base, {{first.substr(0, 40), "b", A::pick, {}, 0}}});
    const GitCommandResult refused = runCommand(shortIds, repo);
    EXPECT_EQ(refused.errorMessage, "Step 1 of the plan has no full commit id (64 hexadecimal digits); nothing was changed");
    EXPECT_EQ(sandbox.headId(repo), second);

    // Reverses the two commits and rewords the one that now comes last, which shows that 64-digit
    // ids pass through the whole script. The log lists the newest first, hence "b, reworded"
    // before "c".
    GitRepoInteractiveRebaseCommand swap(RebasePlan{base, {{second, "c", A::pick, {}, 1}, {first, "b", A::reword, "b, reworded", 0}}});
    const GitCommandResult result = runCommand(swap, repo);
    ASSERT_EQ(result.exitCode, 0) << result.errorMessage;
    EXPECT_EQ(sandbox.git(repo, {"log", "--format=%s", base + "..HEAD"}), "b, reworded\nc\n");
}

TEST_F(ConflictingRebaseTest, SkippedRewordDoesNotRewordTheCommitBeforeIt)
{
    using A = RebaseAction;
    // c2 changes "one" to "two", but without c1 the file still reads "base", so its pick stops
    // with a conflict before the reword can be applied.
    const GitCommandResult stopped = rebase({step(1, A::drop), step(2, A::reword, "renamed")});
    EXPECT_NE(stopped.exitCode, 0);
    EXPECT_FALSE(stopped.errorMessage.empty());
    ASSERT_TRUE(inProgress());
    EXPECT_TRUE(messagesKept());

    // Skipping leaves HEAD at the base while the reword's amend is still in the script. Run
    // blindly, that amend would give the base the message "renamed" and a new id.
    const GitCommandResult skipped = sequencer(SequencerAction::skip);
    EXPECT_EQ(skipped.exitCode, 0) << skipped.errorMessage;
    EXPECT_FALSE(inProgress());
    EXPECT_EQ(sandbox.headId(repo), base); // the base keeps its id and its message
    EXPECT_EQ(message(), "base\n");
    EXPECT_FALSE(messagesKept());
}

TEST_F(ConflictingRebaseTest, ResolvedRewordGetsItsMessage)
{
    using A = RebaseAction;
    EXPECT_NE(rebase({step(1, A::drop), step(2, A::reword, "renamed")}).exitCode, 0);
    // Continuing with the conflict unresolved must fail and leave the rebase in progress, so the
    // user can still resolve it and try again.
    const GitCommandResult early = sequencer(SequencerAction::continueOperation);
    EXPECT_NE(early.exitCode, 0);
    EXPECT_TRUE(inProgress());

    sandbox.writeFile(repo, "a.txt", "resolved\n");
    sandbox.git(repo, {"add", "a.txt"});
    // The pick did not finish by itself this time; the commit is made on continue. The waiting
    // message must still reach it, so the message file has to survive both the conflict and the
    // failed attempt above.
    const GitCommandResult continued = sequencer(SequencerAction::continueOperation);
    EXPECT_EQ(continued.exitCode, 0) << continued.errorMessage;
    EXPECT_FALSE(inProgress());
    EXPECT_EQ(message(), "renamed\n");
    EXPECT_EQ(sandbox.revParse(repo, "HEAD~1"), base);
    EXPECT_EQ(sandbox.readFile(repo, "a.txt"), "resolved\n");
}

TEST_F(ConflictingRebaseTest, AbortAfterAConflictRestoresTheBranch)
{
    using A = RebaseAction;
    // Putting c2 first makes the very first pick conflict, so the abort has to clear a half-merged
    // a.txt as well as move the branch back.
    EXPECT_NE(rebase({step(2, A::pick), step(1, A::pick)}).exitCode, 0);
    EXPECT_EQ(sequencer(SequencerAction::abort).exitCode, 0);
    EXPECT_EQ(sandbox.headId(repo), tip);
    EXPECT_EQ(sandbox.git(repo, {"status", "--porcelain"}), "");
    EXPECT_FALSE(messagesKept());
}
