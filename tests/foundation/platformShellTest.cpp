#include "foundation/platformShell.h"

#include "tests/support/stubPrograms.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/scopedEnvironment.h"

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
    auto folder = sandbox.path("work tree");
    std::filesystem::create_directories(folder);

    ASSERT_TRUE(openTerminalIn(folder));
    auto run = stubs.waitForRuns("my-terminal", 1).at(0);
    EXPECT_EQ(run.workingDirectory, folder.string());
    EXPECT_EQ(run.gitTerminalPrompt, "unset");
    EXPECT_TRUE(run.arguments.empty());
    EXPECT_STREQ(std::getenv("GIT_TERMINAL_PROMPT"), "0") << "our own environment is unchanged";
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
