// The programs the git environment section runs, against real git, ssh-keygen,
// ssh-add and an ssh-agent in a private HOME.

#include "common/searchPath.h"
#include "desktop/git/askpassAnswer.h"
#include "desktop/settings/gitEnvironmentTasks.h"
#include "tests/support/coroutineRunner.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/desktop/settings/sshTestSupport.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/gitTestHelpers.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vantor::desktop;
using vantor::testing::runSync;
namespace fs = std::filesystem;

TEST(GitConfigKey, AcceptsWhatGitAcceptsAndNothingOptionLike)
{
    struct Case {
        std::string_view key;
        bool valid;
    };
    const Case cases[] = {
        { "user.name", true },
        { "core.autocrlf", true },
        { "url.https://example.org/.insteadOf", true }, // a subsection holds anything but a line break
        { "branch.feature x.remote", true },
        { "credential.helper", true },
        { "a-b.c-d", true },
        { "-c", false },
        { "--global", false },
        { "-user.name", false },
        { "username", false }, // no section
        { ".name", false },
        { "user.", false },
        { "user.1name", false }, // a name begins with a letter
        { "user.na me", false },
        { "us er.name", false },
        { "branch.a\nb.remote", false },
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(isValidGitConfigKey(c.key), c.valid);
    }
}

TEST(GitConfigKey, IsStoredWithSectionAndNameLowerCased)
{
    struct Case {
        std::string_view typed, stored;
    };
    const Case cases[] = {
        { "User.Name", "user.name" },
        { "user.name", "user.name" },
        { "Branch.Main.Remote", "branch.Main.remote" },           // the subsection keeps its case
        { "URL.https://X.org/.insteadOf", "url.https://X.org/.insteadof" }, // the name follows the last dot
        { "A-B.C-D", "a-b.c-d" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(canonicalGitConfigKey(c.typed), c.stored);
    }
}

// The search runs from the end over blank lines: in "hint: a\nfatal: bad thing\n\n  \n" the last
// two lines hold no word, so "fatal: bad thing" is taken and its prefix dropped. "Error connecting
// to agent" stays whole, as it has no "error: " in front, and loses only its line ending. Text
// without a word gives an empty line.
TEST(LastErrorLine, IsTheLastWordedLineWithoutGitsPrefix)
{
    struct Case {
        std::string_view text, line;
    };
    const Case cases[] = {
        { "error: could not lock config file /h/.gitconfig: File exists\n", "could not lock config file /h/.gitconfig: File exists" },
        { "hint: a\nfatal: bad thing\n\n  \n", "bad thing" },
        { "Error connecting to agent: No such file or directory\r\n", "Error connecting to agent: No such file or directory" },
        { "only line", "only line" },
        { "\n\n", "" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lastErrorLine(c.text), c.line);
    }
}

// A path without the extension comes back as it was, so a private key picked directly passes
// through unchanged.
TEST(PrivateKeyPath, DropsOnlyAnExactPubExtension)
{
    EXPECT_EQ(privateKeyPath("/h/.ssh/id_ed25519.pub"), fs::path("/h/.ssh/id_ed25519"));
    EXPECT_EQ(privateKeyPath("/h/.ssh/id_ed25519"), fs::path("/h/.ssh/id_ed25519"));
    EXPECT_EQ(privateKeyPath("/h/.ssh/id.PUB"), fs::path("/h/.ssh/id.PUB")); // the test is exact
    EXPECT_EQ(privateKeyPath("/h/.ssh/key.pem"), fs::path("/h/.ssh/key.pem"));
}

// The path in the prompt has to match the whole key path: "id_ed25519.pub" begins with the right
// one and still gets no answer. After a wrong passphrase ssh-add asks again with "Bad passphrase";
// refusing that question is what lets it end.
TEST(AskpassAnswer, AnswersSshAddOnlyForTheKeyItWasGivenAndOnlyOnce)
{
    // For a key, the first value is its path, the user stays empty and the third value is the
    // passphrase.
    const GitCredentials key { "/h/.ssh/id_ed25519", "", "two words" };
    struct Case {
        std::string_view prompt;
        // nullopt means a refusal, which is not the same as an empty answer.
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        { "Enter passphrase for /h/.ssh/id_ed25519: ", "two words" },
        { "Enter passphrase for /h/.ssh/id_ed25519 (will confirm each use): ", "two words" },
        { "Bad passphrase, try again for /h/.ssh/id_ed25519: ", std::nullopt }, // never loops on a wrong one
        { "Enter passphrase for /h/.ssh/other: ", std::nullopt },
        { "Enter passphrase for /h/.ssh/id_ed25519.pub: ", std::nullopt },
        { "Enter passphrase for key '/h/.ssh/id_ed25519': ", std::nullopt }, // ssh's own question
        { "Username for 'https://git.example.org': ", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        EXPECT_EQ(askpassAnswer(c.prompt, key), c.answer);
    }
    // A git channel (a URL and a user) never answers a passphrase.
    const GitCredentials git { "https://git.example.org/x.git", "ann", "secret" };
    // The prompt names exactly the URL of these credentials, so a match of the text alone is not
    // enough to give the secret away.
    EXPECT_EQ(askpassAnswer("Enter passphrase for https://git.example.org/x.git: ", git), std::nullopt);
}

class GitEnvironmentTasksTest : public ::testing::Test {
protected:
    // Made anew for each test, so the configuration and keys one test writes under home() are not
    // seen by the next.
    vantor::testing::GitSandbox sandbox;
};

TEST_F(GitEnvironmentTasksTest, ProbeGitVersionReadsOnlyExecutableGits)
{
    const fs::path git = vantor::findExecutableOnPath("git");
    ASSERT_FALSE(git.empty());
    const std::string version = runSync(probeGitVersion(git));
    EXPECT_FALSE(version.empty());
    // The installed git's version is not known here, so the probe's result is looked for in what
    // git prints itself.
    EXPECT_NE(vantor::testing::runProcess({ "git", "--version" }).out.find(version), std::string::npos);

    const fs::path folder = sandbox.path("bin");
    fs::create_directories(folder);
    std::ofstream(folder / "plain") << "#!/bin/sh\necho git version 9.9.9\n"; // not executable
    // The two scripts are opposites: this one succeeds without a version, the next prints one and
    // exits with 3. Together they show that the output decides.
    const fs::path silent = vantor::testing::writeScript(folder, "silent", "exit 0\n");
    const fs::path liar = vantor::testing::writeScript(folder, "failing", "echo 'git version 1.2.3'; exit 3\n");
    fs::create_symlink(git, folder / "link");
    struct Case {
        fs::path path;
        // Whether the probe returns a version; an empty string stands for a path that is not
        // usable as git.
        bool valid;
    };
    const Case cases[] = {
        { folder / "plain", false },   // a picked git must be executable
        { folder, false },             // a folder is no program
        { folder / "missing", false },
        { silent, false },             // runs, prints no version
        { liar, true },                // the exit code alone decides nothing
        { folder / "link", true },     // links are followed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(!runSync(probeGitVersion(c.path)).empty(), c.valid);
    }
}

TEST_F(GitEnvironmentTasksTest, AGitPickedInSettingsRunsInTheEnvironmentOfEveryGitChild)
{
    // Real git cannot say what it was given: a stand-in answers only in the cleaned environment.
    const fs::path git = vantor::testing::writeScript(sandbox.path("bin"), "git",
        "[ -z \"${GIT_DIR+set}${GIT_CONFIG+set}${GIT_ASKPASS+set}\" ] && [ \"$GIT_TERMINAL_PROMPT\" = 0 ] "
        "&& echo git version 2.39.5\n");
    // These are set in the test's own process, from which a child would inherit them. The script
    // prints its version only if the first three are unset and the prompt variable is 0, so the
    // expected "2.39.5" vouches for all four at once. ${GIT_DIR+set} expands even for an empty
    // variable, so blanking one instead of removing it would fail too.
    vantor::testing::ScopedEnvironment inherited;
    inherited.set("GIT_DIR", sandbox.path("other/.git").string());
    inherited.set("GIT_CONFIG", sandbox.path("other.cfg").string());
    inherited.set("GIT_ASKPASS", "/usr/bin/inherited-askpass");
    inherited.set("GIT_TERMINAL_PROMPT", "1");
    EXPECT_EQ(runSync(probeGitVersion(git)), "2.39.5");
}

TEST_F(GitEnvironmentTasksTest, ConfigWritesReachTheGlobalFileOrSayWhyNot)
{
    const fs::path git = vantor::findExecutableOnPath("git");
    // Each value could be damaged on its way: the double space by splitting or trimming, the
    // letters beyond ASCII by a change of encoding, the leading dash by being read as an option,
    // and the empty one by being dropped or taken as a request to unset.
    const std::string values[] = { "Ada  Lovelace", "Zoë Ångström ✓", "-starts-like-an-option", "" };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ProgramOutcome outcome = runSync(gitConfigSet(git, "user.name", value));
        ASSERT_TRUE(outcome.succeeded()) << outcome.message;
        // Read back by a separate git, which shows that the value reached the file; --get ends it
        // with a line break, so the empty value reads as "\n".
        auto read = vantor::testing::runProcess({ "git", "config", "--global", "--get", "user.name" });
        EXPECT_EQ(read.out, value + "\n");
    }

    // Another writer holds the lock: git refuses, and the outcome carries its words.
    std::ofstream(sandbox.home() / ".gitconfig.lock") << "";
    // Git creates this lock file itself before it writes and gives up if it exists, so an empty
    // file is enough to play the other writer.
    ProgramOutcome locked = runSync(gitConfigSet(git, "user.email", "a@b.c"));
    EXPECT_FALSE(locked.succeeded());
    EXPECT_NE(locked.message.find("could not lock config file"), std::string::npos) << locked.message;
    EXPECT_FALSE(locked.message.starts_with("error:"));

    ProgramOutcome missing = runSync(gitConfigSet(sandbox.path("no-git"), "user.name", "x"));
    // -1 stands for a program that never started, apart from an exit code of git's own such as the
    // 3 below.
    EXPECT_EQ(missing.exitCode, -1);
    EXPECT_NE(missing.message.find("could not start git"), std::string::npos);

    // However much git writes (a stand-in: git config cannot be made to), it ends as git ends, in its last words.
    const fs::path talkative = vantor::testing::writeScript(sandbox.path("talkative"), "git",
        vantor::testing::writingWarnings(6 * vantor::testing::mebibyte) + "[ \"$4\" = fail ] || exit 0\n"
        "echo 'error: first words' >&2\necho 'error: the last words' >&2\nexit 3\n");
    // The fourth argument is the value: "x" ends the script with 0 after its warnings, "fail" goes
    // on to the two error lines and exit code 3. A pipe holds far less than 6 MiB, so the script
    // can end only if its output is read while it runs; the limit of four minutes leaves time for
    // that.
    ProgramOutcome written = vantor::testing::runSyncWithin(gitConfigSet(talkative, "user.name", "x"), std::chrono::minutes(4));
    EXPECT_TRUE(written.succeeded()) << written.message;
    ProgramOutcome failed = vantor::testing::runSyncWithin(gitConfigSet(talkative, "user.name", "fail"), std::chrono::minutes(4));
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.message, "the last words");
}

TEST_F(GitEnvironmentTasksTest, SshAddLoadsKeysAsksOnlyOnceAndNeverHangs)
{
    const fs::path ssh = sandbox.home() / ".ssh";
    const fs::path plain = vantor::testing::makeSshKey(ssh, "id_plain", "");
    const fs::path locked = vantor::testing::makeSshKey(ssh, "id_locked", "open sesame");
    // Asked before the agent is up: telling whether a key has a passphrase needs no agent.
    EXPECT_EQ(runSync(sshKeyProtection(plain)), KeyProtection::none);
    EXPECT_EQ(runSync(sshKeyProtection(locked)), KeyProtection::passphrase);
    EXPECT_EQ(runSync(sshKeyProtection(ssh / "missing")), KeyProtection::none); // ssh-add says what is wrong

    // Has to run before the first key is added and stay until the end, where it is asked for the
    // keys it holds.
    vantor::testing::SshAgent agent(sandbox.path("agent.sock"));
    EXPECT_TRUE(runSync(sshAddKey(plain, std::nullopt)).succeeded());

    // One character too many. The helper answers once and refuses the repeated question, so
    // ssh-add ends, and the outcome tells a wrong passphrase from a missing one, checked next.
    ProgramOutcome wrong = runSync(sshAddKey(locked, "open sesame!"));
    EXPECT_FALSE(wrong.succeeded());
    EXPECT_EQ(wrong.message, "incorrect passphrase");
    ProgramOutcome none = runSync(sshAddKey(locked, std::nullopt));
    EXPECT_FALSE(none.succeeded()) << "no passphrase: the helper refuses instead of waiting";
    EXPECT_EQ(none.message, "the key needs a passphrase");
    // The same key loads after two failed attempts, so a refusal leaves nothing behind that would
    // spoil a later try.
    EXPECT_TRUE(runSync(sshAddKey(locked, "open sesame")).succeeded());

    const std::string listed = agent.listedKeys();
    EXPECT_NE(listed.find("id_plain"), std::string::npos) << listed;
    // Only the last attempt can have put this key here, as both before it were refused.
    EXPECT_NE(listed.find("id_locked"), std::string::npos) << listed;
}

TEST_F(GitEnvironmentTasksTest, SshAddWithoutAnAgentSaysSo)
{
    const fs::path key = vantor::testing::makeSshKey(sandbox.home() / ".ssh", "id_plain", "");
    // Names a socket that nothing listens on, so ssh-add starts but cannot reach an agent.
    vantor::testing::ScopedEnvironment socket("SSH_AUTH_SOCK", sandbox.path("no-agent.sock").string());
    ProgramOutcome outcome = runSync(sshAddKey(key, std::nullopt));
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_NE(outcome.message.find("agent"), std::string::npos) << outcome.message;

    // Set only now, because making the key and the first attempt need the ssh programs from the
    // real PATH. The folder is never created, so the lookup finds nothing and no process is
    // started, hence the -1.
    vantor::testing::ScopedEnvironment path("PATH", sandbox.path("empty-bin").string());
    ProgramOutcome missing = runSync(sshAddKey(key, std::nullopt));
    EXPECT_EQ(missing.exitCode, -1);
    EXPECT_EQ(missing.message, "ssh-add not found in PATH");
}
