#include "desktop/commands/rebaseFolders.h"
#include "desktop/commands/rebaseState.h"

#include "tests/support/fifoWatchdog.h"
#include "tests/support/gitTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

using namespace vantor::desktop;
namespace fs = std::filesystem;

namespace {

// Makes missing parent folders first, since an ofstream cannot create them, and replaces what the
// file held before. Binary mode keeps CR LF as given.
void writeBytes(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class RebaseStateTest : public vantor::testing::GitTest {};

} // namespace

TEST(ParseRebaseTodoLine, ReadsStepsAndSkipsEverythingElse)
{
    using A = RebaseAction;
    struct Case {
        std::string_view line;
        std::optional<A> action; // nothing: the line yields no step
        std::string_view id, subject;
    };
    // Command words match with their case, in long or one-letter form, and blanks around the id
    // are skipped while those inside the subject stay. A fixup's "-C" or "-c" is passed over, so
    // "fixup -C" alone has no id left and yields no step.
    const Case cases[] = {
        {"p 1a2b3c fix the parser", A::pick, "1a2b3c", "fix the parser"},
        {"pick abc", A::pick, "abc", ""},
        {" \t reword \t abc \t two  spaces  kept \t ", A::reword, "abc", "two  spaces  kept"},
        {"edit abc subject\r", A::edit, "abc", "subject"}, // CR of a CR LF file
        {"s abc", A::squash, "abc", ""},
        {"fixup -C abc subject", A::fixup, "abc", "subject"}, // git writes these into "done" itself
        {"f -c abc", A::fixup, "abc", ""},
        {"fixup -C", std::nullopt, "", ""},
        {"pick -C abc", A::pick, "-C", "abc"}, // only fixup takes options
        {"d abc x", A::drop, "abc", "x"},
        {"pick", std::nullopt, "", ""},
        {"Pick abc", std::nullopt, "", ""},
        {"exec git commit --amend -F '/x/msg-0'", std::nullopt, "", ""},
        {"break", std::nullopt, "", ""},
        {"   # pick abc", std::nullopt, "", ""},
        {"", std::nullopt, "", ""},
        {" \r", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto step = parseRebaseTodoLine(c.line);
        // Has to be fatal, as the checks below dereference step; a mismatch therefore ends the
        // test and leaves the later cases unrun.
        ASSERT_EQ(step.has_value(), c.action.has_value());
        if (!step)
            continue;
        EXPECT_EQ(step->action, *c.action);
        EXPECT_EQ(step->commitId, c.id);
        EXPECT_EQ(step->subject, c.subject);
        EXPECT_EQ(step->status, RebaseStepStatus::pending);
    }
}

TEST(ParseRebaseTodoText, AppendsWithStatusAndReadsALastLineWithoutLf)
{
    // One default step is there beforehand, so a parser that cleared the vector would be noticed:
    // 1 old step plus the pick and the edit makes 3.
    std::vector<RebaseStateStep> steps(1);
    parseRebaseTodoText("pick a one\r\n\r\n# comment\nexec true\nedit b", RebaseStepStatus::done, steps);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].commitId, "a");
    EXPECT_EQ(steps[1].subject, "one");
    EXPECT_EQ(steps[1].status, RebaseStepStatus::done);
    EXPECT_EQ(steps[2].action, RebaseAction::edit);
    EXPECT_EQ(steps[2].status, RebaseStepStatus::done);
}

TEST_F(RebaseStateTest, ResolvesGitDirOfFoldersAndGitdirFiles)
{
    const fs::path repo = sandbox.makeRepo("repo");
    EXPECT_EQ(resolveGitDir(repo), repo / ".git");

    // A linked worktree's ".git" is a file naming its own git directory.
    sandbox.commitFile(repo, "a", "a", "one");
    const fs::path worktree = sandbox.path("linked");
    sandbox.git(repo, {"worktree", "add", "-q", worktree.string(), "-b", "side"});
    // equivalent() compares the folders themselves, so a path git spelt differently, for instance
    // with a link resolved, still matches.
    EXPECT_TRUE(fs::equivalent(resolveGitDir(worktree), repo / ".git" / "worktrees" / "linked"));

    struct Case { std::string_view text; fs::path expected; };
    const fs::path plain = sandbox.path("plain");
    // The "gitdir:" prefix must be in lower case and the blank after it may be missing; line ends
    // are stripped. Text without the prefix falls back to the repository's own ".git" path.
    const Case cases[] = {
        {"gitdir: /abs/git/dir\r\n", "/abs/git/dir"},
        {"gitdir:../elsewhere\n", plain / "../elsewhere"}, // relative to the repository, not normalised
        {"GITDIR: /abs", plain / ".git"},
        {"gitdi", plain / ".git"},
        {"", plain / ".git"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeBytes(plain / ".git", c.text);
        EXPECT_EQ(resolveGitDir(plain), c.expected);
    }
    EXPECT_EQ(resolveGitDir(sandbox.path("missing")), sandbox.path("missing") / ".git");
}

TEST_F(RebaseStateTest, ReadsARealRebaseStoppedAtAnEdit)
{
    const fs::path repo = sandbox.makeRepo("repo");
    const auto ids = sandbox.makeCommits(repo, 4);
    // Plan: pick 2nd, edit 3rd, pick 4th onto the first commit; git stops after the edit.
    const fs::path todo = sandbox.path("todo");
    writeBytes(todo, "pick " + ids[1] + "\nedit " + ids[2] + "\npick " + ids[3] + "\n");
    sandbox.git(repo, {"rebase", "-i", ids[0]}, {"GIT_SEQUENCE_EDITOR=cp '" + todo.string() + "'"});

    const RebaseState state = readRebaseState(repo);
    ASSERT_TRUE(state.inProgress);
    EXPECT_EQ(state.stoppedSha, ids[2]);
    ASSERT_EQ(state.steps.size(), 3u);
    EXPECT_EQ(state.steps[0].status, RebaseStepStatus::done);
    EXPECT_EQ(state.steps[1].action, RebaseAction::edit);
    EXPECT_EQ(state.steps[1].status, RebaseStepStatus::stopped);
    EXPECT_EQ(state.steps[2].status, RebaseStepStatus::pending);
    EXPECT_TRUE(ids[3].starts_with(state.steps[2].commitId));
    // The done pick and the stopped edit count as kept; the pending pick does not.
    EXPECT_EQ(countKeptRebaseSteps(state), 2);

    sandbox.git(repo, {"rebase", "--continue"});
    const RebaseState after = readRebaseState(repo);
    EXPECT_FALSE(after.inProgress);
    EXPECT_TRUE(after.steps.empty());
    EXPECT_EQ(countKeptRebaseSteps(after), 0);
}

TEST_F(RebaseStateTest, MarksOnlyDoneStepsWhoseIdBeginsTheStoppedId)
{
    const fs::path repo = sandbox.makeRepo("repo");
    const fs::path state = repo / ".git" / "rebase-merge";
    // With "abcdef012" as the stopped id, "1111" does not begin it, "abcd" does, and "abcdef0123"
    // is one digit too long. The pending "abcd" would match as well, which shows that the status
    // is weighed and not the id alone.
    writeBytes(state / "done", "pick 1111 one\r\nedit abcd two\r\npick abcdef0123 too long\r\n");
    writeBytes(state / "git-rebase-todo", "pick abcd pending\n");
    writeBytes(state / "stopped-sha", "abcdef012\n");

    const RebaseState read = readRebaseState(repo);
    ASSERT_EQ(read.steps.size(), 4u);
    EXPECT_EQ(read.stoppedSha, "abcdef012");
    EXPECT_EQ(read.steps[0].status, RebaseStepStatus::done);
    EXPECT_EQ(read.steps[1].status, RebaseStepStatus::stopped);
    EXPECT_EQ(read.steps[2].status, RebaseStepStatus::done);    // longer than the stopped id
    EXPECT_EQ(read.steps[3].status, RebaseStepStatus::pending); // pending steps are never marked
    EXPECT_EQ(countKeptRebaseSteps(read), 3);
}

TEST_F(RebaseStateTest, EmptyStateFolderIsInProgressWithoutSteps)
{
    const fs::path repo = sandbox.makeRepo("repo");
    writeBytes(repo / "stopped-sha", "abc"); // outside the state folder: never read
    EXPECT_FALSE(readRebaseState(repo).inProgress);
    EXPECT_EQ(readRebaseState(repo).stoppedSha, "");

    // The folder alone marks a rebase as in progress; missing files in it just leave the steps and
    // the stopped id empty.
    fs::create_directories(repo / ".git" / "rebase-merge");
    const RebaseState state = readRebaseState(repo);
    EXPECT_TRUE(state.inProgress);
    EXPECT_TRUE(state.steps.empty());
    EXPECT_EQ(state.stoppedSha, "");
}

TEST_F(RebaseStateTest, CleanupKeepsMessagesWhileARebaseIsStopped)
{
    const fs::path repo = sandbox.makeRepo("repo");
    const fs::path messages = rebaseMessageDir(repo);
    EXPECT_EQ(messages, repo / ".git" / "vantor-rebase-msgs");
    EXPECT_FALSE(fs::exists(messages)); // computing the path creates nothing

    cleanupRebaseMessageDir(repo); // nothing to remove is no error

    // The message lies one folder deep, so the last cleanup has to remove a whole tree and not
    // just an empty folder.
    writeBytes(messages / "nested" / "msg-0", "message");
    fs::create_directories(repo / ".git" / "rebase-merge");
    cleanupRebaseMessageDir(repo);
    EXPECT_TRUE(fs::exists(messages / "nested" / "msg-0"));

    // fs::remove() deletes a folder only when it is empty; this works because nothing was written
    // into rebase-merge.
    fs::remove(repo / ".git" / "rebase-merge");
    cleanupRebaseMessageDir(repo);
    EXPECT_FALSE(fs::exists(messages));
}

TEST_F(RebaseStateTest, RebaseInProgressCountsBothKindsOfRebase)
{
    const fs::path repo = sandbox.makeRepo("repo");
    EXPECT_FALSE(isRebaseInProgress(repo));
    fs::create_directories(repo / ".git" / "rebase-apply");
    EXPECT_TRUE(isRebaseInProgress(repo));
    // The first folder goes before the second is made, so that rebase-merge is shown to be enough
    // by itself.
    fs::remove(repo / ".git" / "rebase-apply");
    fs::create_directories(repo / ".git" / "rebase-merge");
    EXPECT_TRUE(isRebaseInProgress(repo));
}

// A state file that is no regular file is never waited on: it reads as empty and
// is named, so the page can say what it could not read.
TEST_F(RebaseStateTest, AStateFileThatIsNoRegularFileReadsAsEmptyAndIsNamed)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string unreadable;
        std::size_t steps; // the pick the other list holds is still read
    };
    // A failed ASSERT in a lambda leaves only the lambda, so the test itself would go on with the
    // file missing.
    const auto fifo = [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); };
    const Case cases[] = {
        { "done", fifo, "done is a FIFO, not a regular file", 1 },
        { "git-rebase-todo", fifo, "git-rebase-todo is a FIFO, not a regular file", 1 },
        { "stopped-sha", fifo, "stopped-sha is a FIFO, not a regular file", 2 },
        { "git-rebase-todo", [](const fs::path& file) { fs::create_directory(file); },
          "git-rebase-todo is a folder, not a regular file", 1 },
        { "done", [](const fs::path& file) { fs::create_symlink("/dev/null", file); }, // a device, link followed
          "done is a character device, not a regular file", 1 },
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path repo = sandbox.makeRepo("repo" + std::to_string(round++));
        const fs::path state = repo / ".git" / "rebase-merge";
        writeBytes(state / "done", "pick 1111 one\n");
        writeBytes(state / "git-rebase-todo", "pick 2222 two\n");
        // The regular file has to go first, as mkfifo() fails on a path that exists. In the
        // "stopped-sha" case there is none yet, and fs::remove() then just returns false.
        fs::remove(state / c.name);
        c.make(state / c.name);
        vantor::testing::FifoWatchdog watchdog(state / c.name); // lets a reader that waits go, so the test ends

        const RebaseState read = readRebaseState(repo);
        EXPECT_FALSE(watchdog.fired()) << "the reader waited for a writer";
        EXPECT_TRUE(read.inProgress);
        EXPECT_EQ(read.unreadable, c.unreadable);
        EXPECT_EQ(read.steps.size(), c.steps);
        EXPECT_EQ(read.stoppedSha, "");
    }

    // Files git has not written yet are no failure: "done" comes with the first step.
    const fs::path repo = sandbox.makeRepo("fresh");
    writeBytes(repo / ".git" / "rebase-merge" / "git-rebase-todo", "pick 2222 two\n");
    EXPECT_EQ(readRebaseState(repo).unreadable, "");
}
