// The program may be started from a git hook or from a shell that exported
// GIT_DIR: no git child, whichever layer starts it, may follow those variables
// to another repository. The list is git's own, asked of the installed git.

#include "desktop/git/gitProcessRunner.h"
#include "desktop/git/repositoryEnvironment.h"
#include "desktop/loader/gitRepoLoaderEnvironment.h"
#include "desktop/loader/gitRepoLoaderRunner.h"
#include "desktop/probes/probeCommandRunner.h"

#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/scopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

// git passes its caller's "-c" settings on to another repository, and so do we.
constexpr std::string_view passedOn[] = { "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT" };

// Each test runs with every variable in `locating` pointing at a repository that isn't the
// sandbox's, so a git child that simply inherited the environment would carry those names and fail
// the checks.
class RepositoryEnvironment : public GitTest {
protected:
    RepositoryEnvironment()
    {
        // Asked before the loop below sets anything, so this run of git can't see the misleading
        // values.
        std::istringstream lines(sandbox.git(sandbox.root(), { "rev-parse", "--local-env-vars" }));
        for (std::string name; std::getline(lines, name);) {
            if (std::ranges::find(passedOn, name) == std::ranges::end(passedOn))
                locating.push_back(name);
        }
        locating.push_back("GIT_NAMESPACE"); // not git's, but it moves every ref elsewhere
        for (const std::string& name : locating)
            environment.set(name, "/another/repository");
        // Set so that the tests can also tell when too much is removed: this name must still reach
        // the child.
        environment.set("GIT_CONFIG_PARAMETERS", "'core.quotepath'='false'");
    }

    static bool hasName(const std::vector<std::string>& entries, const std::string& name)
    {
        // The appended "=" makes the whole name match: GIT_DIR finds "GIT_DIR=/x" but not
        // "GIT_DIRX=/x".
        return std::ranges::any_of(entries, [&](const std::string& entry) { return entry.starts_with(name + "="); });
    }

    std::vector<std::string> locating;
    ScopedEnvironment environment;
};

} // namespace

TEST_F(RepositoryEnvironment, GitsOwnListIsKnown)
{
    // Without this, a git that printed nothing would leave only GIT_NAMESPACE in the list, and the
    // loops over it would pass having checked almost nothing.
    ASSERT_GE(locating.size(), 10u) << "git named its variables";
    for (const std::string& name : locating)
        EXPECT_TRUE(locatesAnotherRepository(name)) << name;
    for (std::string_view name : passedOn)
        EXPECT_FALSE(locatesAnotherRepository(name)) << name;
    EXPECT_FALSE(locatesAnotherRepository("GIT_DIRX"));
    EXPECT_FALSE(locatesAnotherRepository("git_dir")) << "names are case-sensitive";
}

TEST_F(RepositoryEnvironment, GitStartedByAnyLayerFollowsNoneOfThemAndCannotPrompt)
{
    // Real git cannot report its environment: a stand-in records what it was given.
    const auto folder = sandbox.path("fake");
    // `$$` is the shell's own process id, so the file holds the environment the script was started
    // with, NUL-separated, and not one the shell prepared for `cat`. The echoed version gives the
    // starters that return output something to compare.
    const auto git = writeScript(folder, "git", "cat /proc/$$/environ > \"$(dirname \"$0\")/environ\"\n"
                                                "echo git version 2.39.5\n");
    // These values differ from the ones expected below, so an inherited entry can't be mistaken
    // for one the starter set: GIT_EDITOR is "vim" here and must arrive as "true".
    environment.set("GIT_ASKPASS", "/usr/bin/inherited-askpass");
    environment.set("GIT_EDITOR", "vim");
    environment.set("GIT_SEQUENCE_EDITOR", "vim");
    environment.set("GIT_TERMINAL_PROMPT", "1");
    environment.set("VANTOR_GIT_PASSWORD", "leaked");
    const auto repo = sandbox.root(); // the stand-in reads no repository
    struct Starter {
        const char* name;
        std::function<void()> run;
    };
    const Starter starters[] = {
        { "a command", [&] { EXPECT_EQ(runSync(spawnGitProcess(git, { "-C", "/repo", "status" }, nullptr, {}, {}, {})), 0); } },
        { "a loader query", [&] { EXPECT_EQ(runSync(runGit(git, repo, { "status" })), "git version 2.39.5\n"); } },
        { "a probe", [&] { EXPECT_EQ(runSync(runGitCommand(git, { "--version" })), "git version 2.39.5\n"); } },
    };
    for (const Starter& starter : starters) {
        SCOPED_TRACE(starter.name);
        // Removes the previous starter's record; otherwise a starter that never ran the script
        // would be judged by the environment of the one before.
        std::filesystem::remove(folder / "environ");
        starter.run();
        const auto received = readNulSeparated(folder / "environ");
        ASSERT_FALSE(received.empty());
        for (const std::string& name : locating)
            EXPECT_FALSE(hasName(received, name)) << name;
        for (const char* name : { "GIT_ASKPASS", "VANTOR_GIT_PASSWORD" })
            EXPECT_FALSE(hasName(received, name)) << name;
        // Whole entries are counted, so a missing entry, another value or the same entry given
        // twice all fail.
        for (const char* entry : { "GIT_TERMINAL_PROMPT=0", "GIT_EDITOR=true", "GIT_SEQUENCE_EDITOR=true" })
            EXPECT_EQ(std::ranges::count(received, std::string(entry)), 1) << entry;
        EXPECT_TRUE(hasName(received, "GIT_CONFIG_PARAMETERS"));
    }
}

TEST_F(RepositoryEnvironment, TheLoadersQueriesFollowNoneOfThem)
{
    const auto given = loaderGitEnvironment();
    for (const std::string& name : locating)
        EXPECT_FALSE(hasName(given, name)) << name;
    // An empty list would satisfy every check above; this one requires that the environment was
    // really passed on.
    EXPECT_TRUE(hasName(given, "GIT_CONFIG_PARAMETERS"));
}
