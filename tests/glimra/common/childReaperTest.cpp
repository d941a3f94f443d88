#include "glimra/common/childReaper.h"
#include "glimra/common/processLauncher.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

using glimra::ChildReaper;
using glimra::LaunchOptions;

namespace {

/** A child adopted by the reaper, and the outcome it reports. */
struct Adopted {
    pid_t pid = -1;
    std::future<ChildReaper::Outcome> outcome;
};

/** Starts `sh -c script` in a session of its own, optionally with its stdout captured, and hands it to the reaper. */
Adopted adopt(const std::string& script, bool captureOutput = false)
{
    int pipeFds[2] = { -1, -1 };
    if (captureOutput) {
        EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    }
    LaunchOptions options;
    options.searchPath = true;
    options.newSession = true;
    options.standardOutput = pipeFds[1];
    auto pid = glimra::launchProcess({ "sh", "-c", script }, options);
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    EXPECT_TRUE(pid.has_value());
    auto reported = std::make_shared<std::promise<ChildReaper::Outcome>>();
    Adopted adopted { *pid, reported->get_future() };
    ChildReaper::adopt(*pid, pipeFds[0], [reported](ChildReaper::Outcome outcome) { reported->set_value(std::move(outcome)); });
    return adopted;
}

} // namespace

TEST(ChildReaper, ReapsEachChildAsItExitsWhateverRunsBeside)
{
    Adopted longRunner = adopt("exec sleep 600");
    Adopted quick = adopt("printf 'chosen\\n'; exit 3", true);

    // Reported while the long runner still runs: nothing waits for one child at a time.
    ChildReaper::Outcome outcome = quick.outcome.get();
    ASSERT_TRUE(WIFEXITED(outcome.waitStatus));
    EXPECT_EQ(WEXITSTATUS(outcome.waitStatus), 3);
    EXPECT_EQ(outcome.output, "chosen\n");
    int status = 0;
    errno = 0;
    EXPECT_EQ(waitpid(quick.pid, &status, WNOHANG), -1) << "reaped: nothing left behind";
    EXPECT_EQ(errno, ECHILD);

    ASSERT_TRUE(ChildReaper::signalGroup(longRunner.pid, SIGKILL));
    outcome = longRunner.outcome.get();
    ASSERT_TRUE(WIFSIGNALED(outcome.waitStatus));
    EXPECT_EQ(WTERMSIG(outcome.waitStatus), SIGKILL);
    EXPECT_FALSE(ChildReaper::signalGroup(longRunner.pid, SIGKILL)) << "a reaped child's number may belong to anyone now";
}

TEST(ChildReaper, AChildWhoseOutputIsHeldOpenIsReportedAfterAGraceAndItsGroupStaysReachable)
{
    // The grandchild writes its line and its pid, then holds the pipe for ten minutes; the child exits.
    const auto pidFile = std::filesystem::temp_directory_path() / ("vantor-reaper-" + std::to_string(getpid()));
    std::filesystem::remove(pidFile);
    Adopted adopted = adopt("echo early; sh -c 'echo late; echo $$ > \"$0\"; exec sleep 600' " + pidFile.string()
            + " & while [ ! -s " + pidFile.string() + " ]; do sleep 0.01; done; exit 3",
        true);
    if (adopted.outcome.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ChildReaper::signalGroup(adopted.pid, SIGKILL);
        FAIL() << "not reported while the grandchild holds the output";
    }
    ChildReaper::Outcome outcome = adopted.outcome.get();
    ASSERT_TRUE(WIFEXITED(outcome.waitStatus));
    EXPECT_EQ(WEXITSTATUS(outcome.waitStatus), 3);
    EXPECT_EQ(outcome.output, "early\nlate\n");

    pid_t grandchild = -1;
    std::ifstream(pidFile) >> grandchild;
    std::filesystem::remove(pidFile);
    ASSERT_GT(grandchild, 0);
    // The child is reported but not reaped: its group id is still its own to signal.
    EXPECT_TRUE(ChildReaper::signalGroup(adopted.pid, SIGKILL));
    EXPECT_TRUE(vantor::testing::processEnds(grandchild));
    // The pipe has ended with its last holder: now the child is reaped, and its number is no longer ours.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ChildReaper::signalGroup(adopted.pid, 0) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(ChildReaper::signalGroup(adopted.pid, 0));
}
