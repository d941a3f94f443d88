// What a failed command says, with real git and real hooks: a hook that refuses
// is quoted, and git's own failures keep git's words.
#include "desktop/commands/gitRepoBranchPushCommand.h"
#include "desktop/commands/gitRepoCheckoutCommand.h"
#include "desktop/commands/gitRepoCommitCommand.h"
#include "desktop/commands/gitRepoCreateBranchCommand.h"
#include "desktop/commands/gitRepoDeleteBranchCommand.h"
#include "desktop/commands/gitRepoInteractiveRebaseCommand.h"
#include "desktop/commands/gitRepoMergeCommand.h"
#include "desktop/commands/gitRepoPushCommand.h"
#include "desktop/commands/gitRepoStashActionCommand.h"
#include "tests/desktop/commands/commandHarness.h"
#include "tests/support/gitTest.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vantor::desktop;
using vantor::testing::runCommand;
using vantor::testing::writeScript;
namespace fs = std::filesystem;

namespace {

class FailureWordsTest : public vantor::testing::GitTest {
protected:
    void SetUp() override
    {
        repo = sandbox.makeRepo("repo");
        first = sandbox.commitFile(repo, "a.c", "int a;\n", "first");
    }

    fs::path hooks() const { return repo / ".git" / "hooks"; }

    void stageAChange()
    {
        sandbox.writeFile(repo, "a.c", "int a; \n");
        sandbox.git(repo, { "add", "a.c" });
    }

    /** A bare repository as the remote "origin" that holds main as it is now. */
    fs::path addOrigin()
    {
        const fs::path remote = sandbox.makeBareRepo("origin.git");
        sandbox.git(repo, { "remote", "add", "origin", remote.string() });
        sandbox.git(repo, { "push", "-q", "origin", "main" });
        return remote;
    }

    /** Both ways of pushing main fail in `words`, and nothing reaches `remote`. */
    void expectPushesFailIn(const fs::path& remote, const std::string& words)
    {
        const auto push = makeGitRepoPushCommand();
        const GitCommandResult pushed = runCommand(*push, repo);
        EXPECT_NE(pushed.exitCode, 0);
        EXPECT_EQ(pushed.errorMessage, words);
        EXPECT_FALSE(pushed.authenticationFailed);

        const auto branchPush = makeGitRepoBranchPushCommand("origin", "main", "main");
        EXPECT_EQ(runCommand(*branchPush, repo).errorMessage, words);
        EXPECT_EQ(sandbox.revParse(remote, "main"), first) << "nothing was pushed";
    }

    fs::path repo;
    std::string first;
};

// Git writes no error line of its own when a pre-commit or commit-msg hook
// refuses: the commit failed as "Failed to commit", the hook's reason lost.
TEST_F(FailureWordsTest, ACommitARefusingHookStopsFailsInTheHooksWords)
{
    struct Words {
        const char* name;
        std::string script; // of the hook, after "#!/bin/sh"
        std::string message;
    };
    const Words words[] = {
        { "one line", "echo 'lint: trailing whitespace in a.c'\nexit 1\n", "lint: trailing whitespace in a.c" },
        { "lines on both of its outputs", "echo 'lint: 2 problems'\necho 'a.c:1: trailing whitespace' >&2\necho 'a.c:2: tab'\nexit 3\n",
          "lint: 2 problems\na.c:1: trailing whitespace\na.c:2: tab" },
        { "bytes that are not UTF-8", "printf 'caf\\351 is not allowed\\n'\nexit 1\n", "caf\xE9 is not allowed" },
        { "a right-to-left sentence", "echo '\xD7\x94\xD7\xA7\xD7\x95\xD7\x91\xD7\xA5 a.c \xD7\x90\xD7\x99\xD7\xA0\xD7\x95 \xD7\xAA\xD7\xA7\xD7\x99\xD7\x9F'\nexit 1\n",
          "\xD7\x94\xD7\xA7\xD7\x95\xD7\x91\xD7\xA5 a.c \xD7\x90\xD7\x99\xD7\xA0\xD7\x95 \xD7\xAA\xD7\xA7\xD7\x99\xD7\x9F" },
        { "a line that looks like an option", "echo '--no-verify is not allowed here'\necho '-x'\nexit 1\n",
          "--no-verify is not allowed here\n-x" },
        // Its verdict first, the names after it: the words keep the verdict, and say where they leave names out.
        { "a verdict, then thirty names",
          "echo 'lint: the commit is refused, 30 files lack a licence header:'\n"
          "i=1; while [ $i -le 30 ]; do echo \"src/file$i.c\"; i=$((i+1)); done\nexit 1\n",
          "lint: the commit is refused, 30 files lack a licence header:\nsrc/file1.c\nsrc/file2.c\n\xE2\x80\xA6\n"
          "src/file24.c\nsrc/file25.c\nsrc/file26.c\nsrc/file27.c\nsrc/file28.c\nsrc/file29.c\nsrc/file30.c" },
        // A terminal shows such progress as one line.
        { "progress rewritten with carriage returns",
          "printf 'Cleaning up: 491/500\\r' >&2\nprintf 'Cleaning up: 499/500\\rCleaning up: 500/500\\n' >&2\n"
          "echo 'lint: 3 files left dirty' >&2\nexit 1\n",
          "Cleaning up: 500/500\nlint: 3 files left dirty" },
    };
    stageAChange();
    for (const char* hook : { "pre-commit", "commit-msg" }) {
        for (const Words& w : words) {
            SCOPED_TRACE(std::string(hook) + ": " + w.name);
            writeScript(hooks(), hook, w.script);
            const auto commit = makeGitRepoCommitCommand("Change a", false);
            const GitCommandResult result = runCommand(*commit, repo);
            EXPECT_NE(result.exitCode, 0);
            EXPECT_EQ(result.errorMessage, w.message);
            EXPECT_EQ(sandbox.headId(repo), first) << "nothing was committed";
            fs::remove(hooks() / hook);
        }
    }
}

// A hook that dumps binary bytes is told by how many it wrote, all of them,
// not by the few of its last lines the words keep.
TEST_F(FailureWordsTest, ACommitAHookRefusesWritingBinaryBytesCountsThemAll)
{
    stageAChange();
    const fs::path junk = vantor::testing::writeJunk(sandbox.path("junk.bin"), 2'000'000);
    vantor::testing::writeJunkPreCommitHook(hooks(), junk);
    const auto commit = makeGitRepoCommitCommand("Change a", false);
    const GitCommandResult result = runCommand(*commit, repo);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.errorMessage, "[2000000 bytes that are not text]");
    EXPECT_EQ(sandbox.headId(repo), first);
}

// A server whose pre-receive hook refuses a push says why on its own lines,
// which git passes on after "remote: ", and git says only that the hook
// declined: the words quote the server's last lines after git's.
TEST_F(FailureWordsTest, APushTheServersHookRefusesQuotesTheServer)
{
    const fs::path remote = addOrigin();
    sandbox.commitFile(repo, "b.c", "int b;\n", "second");
    writeScript(remote / "hooks", "pre-receive",
                "echo 'checking 1 commit' >&2\n"
                "printf 'scan 1/3\\rscan 2/3\\rscan 3/3\\n' >&2\n"
                "echo 'pre-receive: main is protected; push to a topic branch instead' >&2\nexit 1\n");
    const std::string expected = "! [remote rejected] main -> main (pre-receive hook declined)\n"
                                 "failed to push some refs to '" + remote.string() + "'\n"
                                 "remote: checking 1 commit\nremote: scan 3/3\n"
                                 "remote: pre-receive: main is protected; push to a topic branch instead";
    expectPushesFailIn(remote, expected);
}

// A pre-push hook's output reaches git's standard output, its errors git's
// standard error, and git then says only "failed to push some refs".
TEST_F(FailureWordsTest, APushAPrePushHookRefusesSaysWhatTheHookWrote)
{
    const fs::path remote = addOrigin();
    sandbox.commitFile(repo, "b.c", "int b;\n", "second");
    writeScript(hooks(), "pre-push", "echo 'pre-push: 3 tests failed'\necho 'run make check' >&2\nexit 1\n");
    expectPushesFailIn(remote, "pre-push: 3 tests failed\nrun make check\nfailed to push some refs to '" + remote.string() + "'");
}

TEST_F(FailureWordsTest, ARebaseAPreRebaseHookRefusesSaysWhatTheHookWroteAndWhatGitSaid)
{
    const std::string second = sandbox.commitFile(repo, "b.c", "int b;\n", "second");
    const std::string third = sandbox.commitFile(repo, "c.c", "int c;\n", "third");
    writeScript(hooks(), "pre-rebase", "echo 'pre-rebase: main is shared; do not rewrite it'\nexit 1\n");
    RebasePlan plan { first, { { third, "third", RebaseAction::pick, std::nullopt, 0 },
                               { second, "second", RebaseAction::pick, std::nullopt, 1 } } };
    const auto rebase = makeGitRepoInteractiveRebaseCommand(std::move(plan));
    const GitCommandResult result = runCommand(*rebase, repo);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.errorMessage, "pre-rebase: main is shared; do not rewrite it\nThe pre-rebase hook refused to rebase.");
    EXPECT_EQ(sandbox.headId(repo), third);
}

// A post-checkout hook's failure becomes git's, and git writes nothing of its
// own after a pre-merge-commit hook refuses but how to go on: neither said
// anything before but the command's failure title.
TEST_F(FailureWordsTest, AHookGitWritesNoErrorLineAfterIsQuotedWithWhatGitWrote)
{
    sandbox.git(repo, { "branch", "topic" });
    sandbox.git(repo, { "checkout", "-q", "topic" });
    sandbox.commitFile(repo, "t.c", "int t;\n", "topic's t");
    sandbox.git(repo, { "checkout", "-q", "main" });
    sandbox.commitFile(repo, "b.c", "int b;\n", "second");

    writeScript(hooks(), "pre-merge-commit", "echo 'pre-merge-commit: the build is broken'\nexit 1\n");
    const auto merge = makeGitRepoMergeCommand("topic", "main", {});
    const GitCommandResult merged = runCommand(*merge, repo);
    EXPECT_NE(merged.exitCode, 0);
    EXPECT_EQ(merged.errorMessage,
              "pre-merge-commit: the build is broken\nNot committing merge; use 'git commit' to complete the merge.");
    sandbox.git(repo, { "merge", "--abort" });

    writeScript(hooks(), "post-checkout", "echo 'post-checkout: submodules out of date'\nexit 3\n");
    const auto checkout = makeGitRepoCheckoutCommand("topic");
    const GitCommandResult checkedOut = runCommand(*checkout, repo);
    EXPECT_NE(checkedOut.exitCode, 0);
    EXPECT_EQ(checkedOut.errorMessage, "Switched to branch 'topic'\npost-checkout: submodules out of date");
}

// A commit git refuses for having nothing staged printed its status on its
// output, which said nothing of it: it says git's summary, whatever a passing
// pre-commit hook wrote.
TEST_F(FailureWordsTest, ACommitOfNothingStagedSaysSoInShort)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    const Case cases[] = {
        { "a clean tree", [] {}, "nothing to commit, working tree clean" },
        { "changes not staged", [&] { sandbox.writeFile(repo, "a.c", "int a = 1;\n"); }, "no changes added to commit" },
        { "untracked files only", [&] { sandbox.writeFile(repo, "new.c", "int n;\n"); },
          "nothing added to commit but untracked files present" },
    };
    writeScript(hooks(), "pre-commit", "echo 'lint: all clean'\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.git(repo, { "checkout", "-q", "--", "." });
        sandbox.git(repo, { "clean", "-q", "-f" });
        c.arrange();
        const auto commit = makeGitRepoCommitCommand("Change", false);
        const GitCommandResult result = runCommand(*commit, repo);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_EQ(result.errorMessage, c.message);
    }
}

// Git prints a status on its output when a stash it pops conflicts, and no
// error: none of that output becomes the failure's words, which the runner
// then gives as the command's failure title.
TEST_F(FailureWordsTest, WhatGitPrintsOnItsOutputIsNoPartOfAFailure)
{
    sandbox.writeFile(repo, "a.c", "int a = 1;\n");
    sandbox.git(repo, { "stash", "push", "-q" });
    sandbox.commitFile(repo, "a.c", "int a = 2;\n", "second");
    const auto pop = makeGitRepoStashActionCommand(StashAction::pop, "stash@{0}", sandbox.revParse(repo, "stash@{0}"));
    const GitCommandResult result = runCommand(*pop, repo);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.errorMessage, "");
    EXPECT_NE(sandbox.git(repo, { "status", "--porcelain" }).find("UU a.c"), std::string::npos) << "the pop conflicted";
}

// Failures no hook takes part in keep git's words as they were.
TEST_F(FailureWordsTest, FailuresWithoutHooksKeepGitsWords)
{
    sandbox.git(repo, { "branch", "topic" });
    sandbox.git(repo, { "checkout", "-q", "topic" });
    sandbox.commitFile(repo, "a.c", "int a = 2;\n", "topic's a");
    sandbox.git(repo, { "checkout", "-q", "main" });
    const fs::path remote = addOrigin();
    const fs::path other = sandbox.path("other");
    sandbox.git(sandbox.root(), { "clone", "-q", remote.string(), other.string() });
    sandbox.commitFile(other, "o.c", "int o;\n", "from elsewhere");
    sandbox.git(other, { "push", "-q", "origin", "main" });
    sandbox.commitFile(repo, "b.c", "int b;\n", "second");
    sandbox.writeFile(repo, "a.c", "int a = 3;\n");

    struct Case {
        const char* name;
        std::unique_ptr<IGitRepoCommand> command;
        std::string message;
    };
    Case cases[] = {
        { "a checkout over local changes", makeGitRepoCheckoutCommand("topic"),
          "Your local changes to the following files would be overwritten by checkout:\n\ta.c\n"
          "Please commit your changes or stash them before you switch branches.\nAborting" },
        { "a branch that exists", makeGitRepoCreateBranchCommand("main", "topic"), "a branch named 'topic' already exists" },
        { "a branch not merged", makeGitRepoDeleteBranchCommand("topic", false),
          "The branch 'topic' is not fully merged.\nIf you are sure you want to delete it, run 'git branch -D topic'." },
        { "a push the remote is ahead of", makeGitRepoBranchPushCommand("origin", "main", "main"),
          "! [rejected]        main -> main (fetch first)\nfailed to push some refs to '" + remote.string() + "'" },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GitCommandResult result = runCommand(*c.command, repo);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_EQ(result.errorMessage, c.message);
    }
}

} // namespace
