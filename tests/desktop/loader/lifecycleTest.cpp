// What happens to git when a load is cancelled or its task is dropped. A git
// that never answers cannot be made with real git on demand: these tests use a
// shell script in its place that announces itself and sleeps.

#include "tests/desktop/loader/loaderTestSupport.h"
#include "tests/support/process.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cerrno>
#include <fstream>
#include <regex>
#include <sys/wait.h>
#include <thread>

using namespace vantor::desktop;
using namespace vantor::testing;
namespace asio = boost::asio;

namespace {

class LifecycleTest : public LoaderTest {
protected:
    std::filesystem::path started = sandbox.path("started");

    /** A git that writes its pid into the folder `started` and sleeps. */
    std::filesystem::path sleepingGit()
    {
        std::filesystem::create_directories(started);
        std::filesystem::path script = sandbox.path("sleeping-git");
        std::ofstream(script) << "#!/bin/sh\ntouch '" << started.string() << "'/$$\nexec sleep 60\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script;
    }

    std::size_t startedCount() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(started), {}));
    }

    /** Runs `io` until `count` fake gits have started (generous limit, no fixed sleep). */
    void runUntilStarted(asio::io_context& io, std::size_t count)
    {
        for (int i = 0; i < 10000 && startedCount() < count; ++i)
            io.run_one_for(std::chrono::milliseconds(2));
        ASSERT_GE(startedCount(), count);
    }
};

} // namespace

TEST_F(LifecycleTest, CancellingTheEssentialsStopsEveryGitAndSaysSo)
{
    auto repo = sandbox.makeRepo("repo");
    GitRepoLoader loader(sleepingGit(), {});
    LogCapture log(sandbox.path("log.txt"));
    asio::io_context io;
    asio::cancellation_signal cancel;
    std::optional<std::expected<RepoSnapshot, std::error_code>> result;
    asio::co_spawn(io, loader.loadEssentials(repo),
                   asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr, auto value) { result = value; }));
    ASSERT_NO_FATAL_FAILURE(runUntilStarted(io, 6)); // the sub-loads run their first git at the same time
    cancel.emit(asio::cancellation_type::terminal);
    io.run();

    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    std::string text = log.text();
    EXPECT_EQ(result->error(), GitError::cancelled) << text;
    EXPECT_TRUE(noChildLeft());
    EXPECT_NE(text.find("[WARNING]: gitRepoLoader: "), std::string::npos) << text;
    for (const char* step : {"essentials.total", "essentials.sequencerState", "essentials.branches"})
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string(": ") + step + " \\d+ms"))) << step;
}

TEST_F(LifecycleTest, DroppingAWaitingTaskKillsGitAndStillLogsItsStep)
{
    auto repo = sandbox.makeRepo("repo");
    GitRepoLoader loader(sleepingGit(), {});
    LogCapture log(sandbox.path("log.txt"));
    {
        asio::io_context io;
        asio::co_spawn(io, loader.loadTags(repo), [](std::exception_ptr, auto) { ADD_FAILURE() << "never ends"; });
        ASSERT_NO_FATAL_FAILURE(runUntilStarted(io, 1));
    } // the io_context goes, and with it the suspended task

    EXPECT_TRUE(noChildLeft());
    EXPECT_TRUE(std::regex_search(log.text(), std::regex(": details.tags \\d+ms")));
}

// git removes its lock files on SIGTERM, never on SIGKILL: a dropped task (a
// window closed, the client quitting) ends its git with SIGTERM first.
TEST_F(LifecycleTest, DroppingAWaitingTaskEndsGitWithSigtermFirst)
{
    auto repo = sandbox.makeRepo("repo");
    std::filesystem::create_directories(started);
    const std::filesystem::path termed = sandbox.path("termed");
    const std::filesystem::path git = writeScript(sandbox.path("bin"), "git-cleaning-up",
        "trap \"touch '" + termed.string() + "'; exit 143\" TERM\n"
        "touch '" + started.string() + "'/$$\n"
        "while :; do sleep 0.05; done\n");
    GitRepoLoader loader(git, {});
    {
        asio::io_context io;
        asio::co_spawn(io, loader.loadTags(repo), [](std::exception_ptr, auto) { ADD_FAILURE() << "never ends"; });
        ASSERT_NO_FATAL_FAILURE(runUntilStarted(io, 1));
    }

    EXPECT_TRUE(fileAppears(termed)) << "git was killed without a chance to clean up";
    EXPECT_TRUE(noChildLeft());
}
