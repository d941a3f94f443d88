#include "glimra/common/childReaper.h"
#include "glimra/common/processLauncher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <memory>
#include <string>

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
    if (captureOutput)
        EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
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

TEST(ChildReaper, ReadsTheOutputToItsEndAfterTheChildHasExited)
{
    // The grandchild keeps the pipe open after the child has gone; its line still counts.
    Adopted adopted = adopt("echo early; (sleep 0.2; echo late) & exit 0", true);
    ChildReaper::Outcome outcome = adopted.outcome.get();
    EXPECT_EQ(outcome.waitStatus, 0);
    EXPECT_EQ(outcome.output, "early\nlate\n");
}
