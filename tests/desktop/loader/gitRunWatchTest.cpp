// Stop ends a repository's git runs as git can clean up after itself:
// SIGTERM first, on which git removes its lock files, and SIGKILL for a run
// still there after the grace. A shell script stands in for git: real git
// cannot be made to stay on SIGTERM.

#include "desktop/git/childProcess.h"
#include "desktop/loader/gitRunWatch.h"
#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/process.h"

#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

using vantor::desktop::ChildProcess;
using vantor::desktop::GitRunWatch;
namespace fs = std::filesystem;

namespace {

class GitRunWatchTest : public vantor::testing::GitTest {};

} // namespace

TEST_F(GitRunWatchTest, StopSendsSigtermFirstAndKillsARunThatStaysAfterTheGrace)
{
    const fs::path repo = sandbox.makeRepo("repo");
    const fs::path started = sandbox.path("started");
    const fs::path termed = sandbox.path("termed");
    const fs::path git = vantor::testing::writeScript(sandbox.path("bin"), "git-staying-on-sigterm",
        "trap \"touch '" + termed.string() + "'\" TERM\n"
        "touch '" + started.string() + "'\n"
        "while :; do sleep 0.05; done\n");
    boost::asio::io_context io;
    ChildProcess child = ChildProcess::start(io.get_executor(), git, {}, nullptr);
    GitRunWatch::Noted noted(child, repo, { "status" });
    ASSERT_TRUE(vantor::testing::fileAppears(started));

    EXPECT_EQ(GitRunWatch::stop(repo), 1u);
    EXPECT_TRUE(vantor::testing::fileAppears(termed)) << "no SIGTERM reached git";
    EXPECT_TRUE(vantor::testing::processEnds(child.id())) << "a run that stayed on SIGTERM runs on";
    std::vector<GitRunWatch::Run> runs = GitRunWatch::running();
    std::erase_if(runs, [&](const GitRunWatch::Run& run) { return !GitRunWatch::isOf(run, repo); });
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs.front().stopped && runs.front().killed && *runs.front().stopped <= *runs.front().killed);
    EXPECT_TRUE(noted.end()) << "the run was stopped";
    GitRunWatch::resume(repo);
    EXPECT_EQ(vantor::testing::runSync(child.wait()), 128 + SIGKILL);
}
