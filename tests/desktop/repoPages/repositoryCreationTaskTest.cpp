#include "desktop/repoPages/repositoryCreationTask.h"

#include "common/threadPool.h"
#include "desktop/git/gitProcessRunner.h"

#include "tests/support/gitTest.h"
#include "tests/support/gitTestHelpers.h"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <optional>

using namespace vantor::desktop;
namespace fs = std::filesystem;

namespace {

struct CreationOutcome {
    bool created = false;
    std::string reason;
};

/** Runs creations on a real worker pool; the test thread plays the UI thread. */
class RepositoryCreationTaskTest : public vantor::testing::GitTest {
protected:
    std::shared_ptr<RepositoryCreationTask> start(std::string_view folder, std::chrono::milliseconds limit = defaultCreationTimeLimit)
    {
        InitArgs args;
        args.gitExecutable = findGitExecutable(nullptr);
        args.destination = sandbox.path(folder);
        args.name = std::string(folder);
        args.generateReadme = true;
        return RepositoryCreationTask::start(args, pool.nextExecutor(), ui.get_executor(), limit,
                                             [this](bool created, std::string reason) { outcome = CreationOutcome { created, std::move(reason) }; });
    }

    /** Turns the UI loop until `done` holds (or a generous time has passed). */
    template<typename Done>
    bool runUntil(Done done, std::chrono::seconds safetyNet = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + safetyNet;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            ui.restart();
            ui.run_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    boost::asio::io_context ui;
    vantor::ThreadPool pool { 2 };
    std::optional<CreationOutcome> outcome;
};

} // namespace

TEST_F(RepositoryCreationTaskTest, CreatesTheRepository)
{
    auto task = start("fresh");
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->created) << outcome->reason;
    EXPECT_EQ(outcome->reason, "");
    EXPECT_EQ(sandbox.git(sandbox.path("fresh"), { "ls-files" }), "README.md\n");
    task->cancel(); // after the end: nothing happens
    ui.restart();
    ui.run_for(std::chrono::milliseconds(50));
}

TEST_F(RepositoryCreationTaskTest, ACancelStopsAHungCommitAndRemovesTheFolder)
{
    const fs::path hookStarted = vantor::testing::installHangingPreCommitHook(sandbox);
    auto task = start("hung");
    ASSERT_TRUE(runUntil([&] { return fs::exists(hookStarted); }));
    task->cancel();
    task->cancel(); // a second cancel changes nothing
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->created);
    EXPECT_EQ(outcome->reason, "cancelled");
    EXPECT_FALSE(fs::exists(sandbox.path("hung")));
}

TEST_F(RepositoryCreationTaskTest, TheTimeLimitStopsAHungCommitAndRemovesTheFolder)
{
    vantor::testing::installHangingPreCommitHook(sandbox);
    start("slow", std::chrono::milliseconds(200));
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->created);
    EXPECT_EQ(outcome->reason, "git did not finish within 200 ms");
    EXPECT_FALSE(fs::exists(sandbox.path("slow")));
}

// A pre-commit hook of the user's that writes megabytes of warnings holds the
// first commit only as long as it runs: the repository is made, where git was
// stopped past 4 MiB of error output and the folder removed; one that then
// refuses the commit is told by the line it wrote last.
TEST_F(RepositoryCreationTaskTest, AHookWritingMegabytesOfWarningsEndsAsGitEnds)
{
    const fs::path hooks = sandbox.path("hooks");
    sandbox.git(sandbox.root(), { "config", "--global", "core.hooksPath", hooks.string() });
    vantor::testing::writeWarningPreCommitHook(hooks, "lint: checking 1 file", 6 * vantor::testing::mebibyte,
                                               "error: README.md: no licence named", 1);
    start("refused", std::chrono::minutes(4));
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }, std::chrono::minutes(4)));
    EXPECT_FALSE(outcome->created);
    EXPECT_EQ(outcome->reason, "README.md: no licence named");
    EXPECT_FALSE(fs::exists(sandbox.path("refused")));

    outcome.reset();
    vantor::testing::writeWarningPreCommitHook(hooks, "lint: checking 1 file", 6 * vantor::testing::mebibyte,
                                               "lint: 3 warnings, no errors", 0);
    start("made", std::chrono::minutes(4));
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }, std::chrono::minutes(4)));
    EXPECT_TRUE(outcome->created) << outcome->reason;
    EXPECT_EQ(sandbox.git(sandbox.path("made"), { "ls-files" }), "README.md\n");
}

TEST_F(RepositoryCreationTaskTest, AFailingCommandIsToldByGitsErrorLine)
{
    sandbox.git(sandbox.root(), { "config", "--global", "init.defaultBranch", "bad..branch" });
    start("refused");
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->created);
    EXPECT_EQ(outcome->reason, "invalid branch name: init.defaultBranch = bad..branch"); // without git's "fatal: "
    EXPECT_FALSE(fs::exists(sandbox.path("refused")));
}
