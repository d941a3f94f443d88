#include "tests/support/gitTest.h"

#include <cstdio>
#include <cstdlib>

using vantor::testing::GitTest;

TEST_F(GitTest, IsolatesHomeAndGitEnvironment)
{
    EXPECT_EQ(std::filesystem::path(std::getenv("HOME")), sandbox.home());
    EXPECT_STREQ(std::getenv("GIT_CONFIG_NOSYSTEM"), "1");
    EXPECT_EQ(std::getenv("GIT_DIR"), nullptr);
    auto repo = sandbox.makeRepo("repo");
    EXPECT_EQ(sandbox.git(repo, {"config", "user.email"}), "test@vantor.invalid\n");
}

TEST_F(GitTest, CommitsGetDistinctIncreasingDatesAndStableIds)
{
    auto repo = sandbox.makeRepo("repo");
    auto ids = sandbox.makeCommits(repo, 3);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(sandbox.git(repo, {"log", "--format=%H"}), ids[2] + "\n" + ids[1] + "\n" + ids[0] + "\n");
    auto dates = sandbox.git(repo, {"log", "--format=%ct %at"});
    long newer = 0, older = 0, authored = 0;
    ASSERT_EQ(std::sscanf(dates.c_str(), "%ld %*d\n%ld %ld", &newer, &older, &authored), 3);
    EXPECT_GT(newer, older);
    EXPECT_EQ(older, authored);
}

TEST_F(GitTest, ClonesFromBareRemote)
{
    auto origin = sandbox.makeBareRepo("origin.git");
    auto work = sandbox.cloneRepo(origin, "work");
    auto id = sandbox.commitFile(work, "a.txt", "a\n", "first");
    sandbox.git(work, {"push", "-q", "origin", "main"});
    auto other = sandbox.cloneRepo(origin, "other");
    EXPECT_EQ(sandbox.headId(other), id);
}

TEST_F(GitTest, FailingGitThrowsWithItsMessage)
{
    auto repo = sandbox.makeRepo("repo");
    try {
        sandbox.git(repo, {"rev-parse", "--verify", "no-such-ref"});
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("exited with"), std::string::npos);
    }
}
