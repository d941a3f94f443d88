#include "foundation/platformShell.h"

#include "tests/support/stubPrograms.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/hungShare.h"
#include "tests/support/process.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/scopedWorkingFolder.h"
#include "tests/support/shareHoldWatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace vantor;
using vantor::testing::StubPrograms;

namespace {

class PlatformShellTest : public ::testing::Test {
protected:
    PlatformShellTest()
    {
        environment.set("PATH", stubs.folder().string()); // only the stubs are installed
        environment.unset("TERMINAL");
    }

    vantor::testing::GitSandbox sandbox; // private folder and HOME
    StubPrograms stubs {sandbox.root() / "bin"};
    vantor::testing::ScopedEnvironment environment;
};

} // namespace

TEST_F(PlatformShellTest, OpensOnlyWebAndMailAddresses)
{
    stubs.add("xdg-open");
    struct Case { const char* address; bool opened; };
    const Case cases[] = {
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/home/ann/notes.txt", false}, // a path is not an address
        {"ftp://example.org/x", false},
        {"smb://server/share", false},
        {"", false},
        {"https://example.org/issues?q=a b", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG", true}, // schemes are case-insensitive
        {"mailto:ann@example.org", true},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(openUrl(c.address), c.opened) << c.address;
        if (c.opened)
            expected.emplace_back(c.address);
    }

    std::vector<std::string> opened;
    for (const auto& run : stubs.waitForRuns("xdg-open", expected.size()))
        opened.push_back(run.arguments.at(0));
    std::ranges::sort(opened);
    std::ranges::sort(expected);
    EXPECT_EQ(opened, expected);
}

TEST_F(PlatformShellTest, TerminalOpensInTheFolderWithoutOurGitPromptSetting)
{
    environment.set("GIT_TERMINAL_PROMPT", "0"); // as the application sets it for its own git runs
    stubs.add("my-terminal");
    environment.set("TERMINAL", "my-terminal");
    // The shell that changes into the folder gets its name as an argument, never as script text.
    const std::string names[] = {"work tree", "-a dash first", "it's \"quoted\" $HOME `id` ; && *", "line\nfeed"};
    std::size_t runs = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto folder = sandbox.path(name);
        std::filesystem::create_directories(folder);

        ASSERT_TRUE(openTerminalIn(folder));
        auto run = stubs.waitForRuns("my-terminal", ++runs).back();
        EXPECT_EQ(run.workingDirectory, folder.string());
        EXPECT_EQ(run.gitTerminalPrompt, "unset");
        EXPECT_TRUE(run.arguments.empty());
    }
    EXPECT_STREQ(std::getenv("GIT_TERMINAL_PROMPT"), "0") << "our own environment is unchanged";
}

// A search path with a folder named relative to ours: the terminal found
// there is the one that starts, not a file of that name in the folder the
// terminal opens in.
TEST_F(PlatformShellTest, TheTerminalFoundIsTheOneThatStarts)
{
    StubPrograms found(sandbox.path("client") / "bin");
    found.add("my-terminal");
    auto folder = sandbox.path("repo");
    StubPrograms planted(folder / "bin"); // the repository's own file of that name
    planted.add("my-terminal");
    vantor::testing::ScopedWorkingFolder client(sandbox.path("client"));
    environment.set("PATH", "bin");
    environment.set("TERMINAL", "my-terminal");

    ASSERT_TRUE(openTerminalIn(folder));
    EXPECT_EQ(found.waitForRuns("my-terminal", 1).at(0).workingDirectory, folder.string());
    EXPECT_TRUE(planted.runs("my-terminal").empty());
}

// A folder on a share that stopped answering: opening a terminal there
// returns at once, as the UI thread asks it. The shell that is to change into
// the folder waits on the share instead, and the terminal, which would start
// elsewhere, does not start at all once the share fails it.
TEST_F(PlatformShellTest, OpeningATerminalNeverWaitsOnTheFolder)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    stubs.add("my-terminal");
    environment.set("TERMINAL", "my-terminal");
    const std::filesystem::path folder = share.path() / "gone" / "repo";
    {
        vantor::testing::ShareHoldWatchdog guard(share);
        EXPECT_TRUE(openTerminalIn(folder));
        ASSERT_TRUE(share.waitForHeldLookups(1)) << "nothing went into the folder";
        ASSERT_FALSE(guard.fired()) << "the caller waited on the folder";
    }
    const std::vector<pid_t> waiting = vantor::testing::processesRunningWith({folder.string()});
    ASSERT_EQ(waiting.size(), 1u) << "no shell waits to go into the folder";
    share.stop();
    EXPECT_TRUE(vantor::testing::processEnds(waiting.front()));
    EXPECT_TRUE(stubs.runs("my-terminal").empty());
}

TEST_F(PlatformShellTest, TerminalChoiceFallsBackInOrder)
{
    struct Case { const char* terminalVariable; std::vector<std::string> installed; const char* chosen; };
    const Case cases[] = {
        {"my-terminal", {"my-terminal", "x-terminal-emulator", "xterm"}, "my-terminal"},
        {"missing-terminal", {"x-terminal-emulator", "xterm"}, "x-terminal-emulator"},
        {nullptr, {"konsole", "xterm"}, "konsole"},
        {nullptr, {"xterm"}, "xterm"},
        {nullptr, {}, nullptr}, // nothing to start: false
    };
    auto folder = sandbox.path("repo");
    std::filesystem::create_directories(folder);
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(caseNumber);
        StubPrograms only(sandbox.root() / ("bin" + std::to_string(++caseNumber)));
        for (const auto& name : c.installed)
            only.add(name);
        environment.set("PATH", only.folder().string());
        if (c.terminalVariable)
            environment.set("TERMINAL", c.terminalVariable);
        else
            environment.unset("TERMINAL");

        EXPECT_EQ(openTerminalIn(folder), c.chosen != nullptr);
        if (c.chosen) {
            only.waitForRuns(c.chosen, 1);
            for (const auto& name : c.installed)
                EXPECT_EQ(only.runs(name).size(), name == c.chosen ? 1u : 0u) << name;
        }
    }
}

TEST_F(PlatformShellTest, RevealAsksTheFileManagerForTheItem)
{
    stubs.add("gdbus");
    auto file = sandbox.path("a b#1.txt");
    ASSERT_TRUE(revealInFileManager(file));
    auto arguments = stubs.waitForRuns("gdbus", 1).at(0).arguments;
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(std::ranges::find(arguments, "org.freedesktop.FileManager1.ShowItems"), arguments.end());
    EXPECT_NE(std::ranges::find(arguments, "['" + fileUri(file) + "']"), arguments.end());
    EXPECT_TRUE(fileUri(file).ends_with("/a%20b%231.txt")) << fileUri(file);
}

TEST_F(PlatformShellTest, RevealOpensTheFolderWhenNoFileManagerAnswers)
{
    stubs.add("gdbus", 1); // no FileManager1 service on this desktop
    stubs.add("xdg-open");
    auto file = sandbox.path("notes.txt");
    ASSERT_TRUE(revealInFileManager(file));
    EXPECT_EQ(stubs.waitForRuns("xdg-open", 1).at(0).arguments, std::vector<std::string> {sandbox.root().string()});

    std::filesystem::remove(stubs.folder() / "gdbus");
    ASSERT_TRUE(revealInFileManager(file));
    EXPECT_EQ(stubs.waitForRuns("xdg-open", 2).size(), 2u);
}

TEST_F(PlatformShellTest, HelpersReturnWithoutWaitingForTheProgram)
{
    // xdg-open on a text file may start a terminal editor that never returns.
    stubs.add("xdg-open", 0, {}, /*waitForRelease*/ true);
    EXPECT_TRUE(openPath(sandbox.path("readme.txt")));
    EXPECT_TRUE(stubs.runs("xdg-open").empty()) << "the opener is still running";
    stubs.release("xdg-open");
    auto run = stubs.waitForRuns("xdg-open", 1).at(0);
    EXPECT_EQ(run.arguments, std::vector<std::string> {sandbox.path("readme.txt").string()});
}

TEST_F(PlatformShellTest, MissingOpenerFailsSoft)
{
    EXPECT_FALSE(openPath(sandbox.root()));
    EXPECT_FALSE(openUrl("https://example.org"));
    EXPECT_FALSE(revealInFileManager(sandbox.root() / "x")); // neither gdbus nor xdg-open
    EXPECT_EQ(fileManagerName(), "File Manager");
}
