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

namespace {

/**
 * A child in a session of its own that starts a member of its group ignoring
 * SIGTERM, writes the member's pid into `memberFile` and then runs on as
 * `childRest` (a command run by exec) says; its pid.
 */
pid_t startGroupWithAStubbornMember(const std::filesystem::path& memberFile, const std::string& childRest)
{
    std::filesystem::remove(memberFile);
    LaunchOptions options;
    options.searchPath = true;
    options.newSession = true;
    const auto pid = glimra::launchProcess({ "sh", "-c",
        "sh -c 'trap \"\" TERM; echo $$ > \"$0\"; exec sleep 600' \"$0\" &"
        " while [ ! -s \"$0\" ]; do sleep 0.01; done; " + childRest, memberFile.string() }, options);
    EXPECT_TRUE(pid.has_value());
    return pid.value_or(-1);
}

/** The pid `file` holds, once it holds one (ten seconds at most). */
pid_t pidIn(const std::filesystem::path& file)
{
    for (int look = 0; look < 2000; ++look) {
        pid_t pid = -1;
        if (std::ifstream(file) >> pid)
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

/** Whether `pid` is a child of ours that has not been reaped. */
bool unreaped(pid_t pid)
{
    siginfo_t info {};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

/** True once `pid` is no child of ours left to reap; waits up to ten seconds. */
bool reapedSoon(pid_t pid)
{
    for (int look = 0; look < 2000 && unreaped(pid); ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !unreaped(pid);
}

} // namespace

// A child asked to end leaves a member of its group that ignores SIGTERM.
// Until the group is killed, the child is not reaped: its number, the
// group's id, cannot pass to a process started meanwhile, which the kill
// would reach. A kill ends the member, and then the child is reaped.
TEST(ChildReaper, AGroupToBeKilledKeepsItsIdUntilItIsKilled)
{
    const auto memberFile = std::filesystem::temp_directory_path() / ("vantor-member-" + std::to_string(getpid()));
    const pid_t child = startGroupWithAStubbornMember(memberFile, "exec sleep 600");
    const pid_t member = pidIn(memberFile);
    std::filesystem::remove(memberFile);
    ASSERT_GT(member, 0);
    ASSERT_EQ(::kill(-child, SIGTERM), 0);
    ASSERT_TRUE(vantor::testing::processEnds(child));
    ChildReaper::killGroupAt(child, std::chrono::steady_clock::now() + std::chrono::minutes(10));

    // Reported once the reaper has looked at every child adopted before it.
    Adopted later = adopt("exit 0");
    later.outcome.get();
    EXPECT_TRUE(unreaped(child)) << "reaped before its group was killed";
    EXPECT_FALSE(vantor::testing::processEnds(member, std::chrono::milliseconds(0)));

    EXPECT_TRUE(ChildReaper::signalGroup(child, SIGKILL));
    const bool ended = vantor::testing::processEnds(member);
    EXPECT_TRUE(ended) << "the kill did not reach the group";
    if (!ended)
        ::kill(member, SIGKILL);
    EXPECT_TRUE(reapedSoon(child));
    ChildReaper::awaitGroupKills(); // none waits: at once
}

// At its time the group is killed whether or not the child has ended: what
// it started is ended with it, and the program, about to exit, waits until
// then.
TEST(ChildReaper, AtItsTimeWhatIsLeftOfTheGroupIsKilled)
{
    struct Case {
        const char* name;
        std::string childRest;
    };
    const Case cases[] = {
        { "the child ended on SIGTERM", "exec sleep 600" },
        { "the child ignores SIGTERM too", "trap '' TERM; while :; do sleep 0.01; done" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto memberFile = std::filesystem::temp_directory_path() / ("vantor-member-" + std::to_string(getpid()));
        const pid_t child = startGroupWithAStubbornMember(memberFile, c.childRest);
        const pid_t member = pidIn(memberFile);
        std::filesystem::remove(memberFile);
        ASSERT_GT(member, 0);
        ASSERT_EQ(::kill(-child, SIGTERM), 0);
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        ChildReaper::killGroupAt(child, killAt);

        ChildReaper::awaitGroupKills();
        EXPECT_GE(std::chrono::steady_clock::now(), killAt) << "the wait ended before the kill";
        const bool ended = vantor::testing::processEnds(member);
        EXPECT_TRUE(ended) << "what the child started outlived the kill";
        EXPECT_TRUE(vantor::testing::processEnds(child));
        EXPECT_TRUE(reapedSoon(child));
        if (!ended)
            ::kill(member, SIGKILL);
        if (unreaped(child))
            ::kill(-child, SIGKILL); // its group id is still its own
    }
}
