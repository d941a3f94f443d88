// The program may be started from a git hook or from a shell that exported
// GIT_DIR: no git child, whichever layer starts it, may follow those variables
// to another repository. The list is git's own, asked of the installed git.

#include "desktop/git/gitProcessRunner.h"
#include "desktop/git/repositoryEnvironment.h"
#include "desktop/loader/gitRepoLoaderEnvironment.h"

#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/scopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

// git passes its caller's "-c" settings on to another repository, and so do we.
constexpr std::string_view passedOn[] = { "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT" };

class RepositoryEnvironment : public GitTest {
protected:
    RepositoryEnvironment()
    {
        std::istringstream lines(sandbox.git(sandbox.root(), { "rev-parse", "--local-env-vars" }));
        for (std::string name; std::getline(lines, name);) {
            if (std::ranges::find(passedOn, name) == std::ranges::end(passedOn))
                locating.push_back(name);
        }
        locating.push_back("GIT_NAMESPACE"); // not git's, but it moves every ref elsewhere
        for (const std::string& name : locating)
            environment.set(name, "/another/repository");
        environment.set("GIT_CONFIG_PARAMETERS", "'core.quotepath'='false'");
    }

    static bool hasName(const std::vector<std::string>& entries, const std::string& name)
    {
        return std::ranges::any_of(entries, [&](const std::string& entry) { return entry.starts_with(name + "="); });
    }

    std::vector<std::string> locating;
    ScopedEnvironment environment;
};

} // namespace

TEST_F(RepositoryEnvironment, GitsOwnListIsKnown)
{
    ASSERT_GE(locating.size(), 10u) << "git named its variables";
    for (const std::string& name : locating)
        EXPECT_TRUE(locatesAnotherRepository(name)) << name;
    for (std::string_view name : passedOn)
        EXPECT_FALSE(locatesAnotherRepository(name)) << name;
    EXPECT_FALSE(locatesAnotherRepository("GIT_DIRX"));
    EXPECT_FALSE(locatesAnotherRepository("git_dir")) << "names are case-sensitive";
}

TEST_F(RepositoryEnvironment, GitStartedForAnyCommandFollowsNoneOfThem)
{
    const auto git = writeScript(sandbox.path("fake"), "git", "cat /proc/$$/environ > \"$(dirname \"$0\")/environ\"\n");
    ASSERT_EQ(runSync(spawnGitProcess(git, { "-C", "/repo", "status" }, nullptr, {}, {}, {})), 0);
    const auto received = readNulSeparated(sandbox.path("fake") / "environ");
    for (const std::string& name : locating)
        EXPECT_FALSE(hasName(received, name)) << name;
    EXPECT_TRUE(hasName(received, "GIT_CONFIG_PARAMETERS"));
}

TEST_F(RepositoryEnvironment, TheLoadersQueriesFollowNoneOfThem)
{
    const auto given = loaderGitEnvironment();
    for (const std::string& name : locating)
        EXPECT_FALSE(hasName(given, name)) << name;
    EXPECT_TRUE(hasName(given, "GIT_CONFIG_PARAMETERS"));
}
