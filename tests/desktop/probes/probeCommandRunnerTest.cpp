/*
 * Runs real shell scripts through runCommand and checks both the text it returns and the lines it
 * leaves in the log. Most tests use the fixture's run(), which blocks until the coroutine has
 * ended, and then read the captured log. Tests that need another program, a short limit or a
 * cancellation slot call runCommand themselves, and those about ending processes learn the pids
 * from files the scripts write. The last test is apart from these: it looks up programs with
 * findExecutableOnPath under a replaced PATH and working folder.
 */
#include "desktop/probes/probeCommandRunner.h"

#include "tests/support/coroutineRunner.h"
#include "tests/support/logCapture.h"
#include "tests/desktop/probes/cancelWhen.h"
#include "tests/support/process.h"
#include "tests/support/gitTest.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/scopedWorkingFolder.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <csignal>
#include <fstream>

using namespace vantor::desktop;
using vantor::testing::runSync;
namespace fs = std::filesystem;

namespace {

class RunCommandTest : public vantor::testing::GitTest {
protected:
    // A generous limit: these runs read megabytes, which can take longer than a probe's limit on a loaded machine.
    std::string run(const std::string& script)
    {
        return runSync(runCommand("/bin/sh", { "-c", script }, std::chrono::minutes(2)));
    }
    std::string logText() { return log.text(); }

    // The base class is constructed first, so the sandbox exists when this initialiser asks it for
    // a path.
    vantor::testing::LogCapture log { sandbox.path("log.txt") };
};

// Signal 0 delivers nothing and just tests whether the pid can be signalled. A zombie still
// answers, so false also means that the process was reaped.
bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

} // namespace

TEST_F(RunCommandTest, ReturnsStandardOutputWhateverTheExitCode)
{
    EXPECT_EQ(run("true"), "");
    EXPECT_EQ(run("printf x; exit 1"), "x");
    // The doubled backslashes leave the escapes to the shell's printf, so the carriage return
    // comes from the child and has to arrive unconverted.
    EXPECT_EQ(run("printf 'a\\r\\nb'; echo oops >&2; exit 3"), "a\r\nb"); // exactly as read
    const auto text = logText();
    EXPECT_NE(text.find("runCommand: spawning \"/bin/sh\""), std::string::npos);
    EXPECT_NE(text.find("runCommand: \"/bin/sh\" exited with code 1"), std::string::npos);
    EXPECT_NE(text.find("\"sh\" stderr: oops\n"), std::string::npos);
    // The first run ended with code 0, and success leaves no exit line.
    EXPECT_EQ(text.find("exited with code 0"), std::string::npos);
}

TEST_F(RunCommandTest, StandardErrorIsTrimmedAtTheEndOnly)
{
    // Here the space, the carriage return and both newlines are cut, which leaves nothing. In the
    // next run the cut stops at the tab, so just the newline goes.
    run("printf ' \\r\\n\\n' >&2; exit 2");
    run("printf 'kept\\t\\n' >&2; exit 2");
    run("echo quiet >&2"); // exit 0: stderr is not logged
    const auto text = logText();
    EXPECT_NE(text.find("\"sh\" stderr: \n"), std::string::npos); // the line is written even when nothing remains
    EXPECT_NE(text.find("\"sh\" stderr: kept\t\n"), std::string::npos);
    EXPECT_EQ(text.find("quiet"), std::string::npos);
}

TEST_F(RunCommandTest, KilledProgramReportsTheSignal)
{
    // The shell sends the signal to itself. SIGTERM is 15, and a death by signal is reported as
    // 128 plus its number, hence 143.
    run("kill -TERM $$");
    EXPECT_NE(logText().find("exited with code 143"), std::string::npos);
}

TEST_F(RunCommandTest, ProgramThatCannotStartGivesEmptyText)
{
    // A file made by ofstream has no execute permission, so this start fails for another reason
    // than the missing file. Both failures come back as empty text, not as an exception.
    std::ofstream(sandbox.path("not-executable")) << "#!/bin/sh\necho hi\n";
    EXPECT_EQ(runSync(runCommand(sandbox.path("missing"), { "--version" })), "");
    EXPECT_EQ(runSync(runCommand(sandbox.path("not-executable"), {})), "");
    const auto text = logText();
    EXPECT_NE(text.find("runCommand: failed to spawn \"" + sandbox.path("missing").string() + "\": No such file or directory"),
              std::string::npos);
    EXPECT_NE(text.find("failed to spawn \"" + sandbox.path("not-executable").string() + "\": Permission denied"), std::string::npos);
}

TEST_F(RunCommandTest, OutputCapIsInclusive)
{
    const auto cap = std::to_string(probeOutputCap);
    EXPECT_EQ(run("head -c " + cap + " /dev/zero").size(), probeOutputCap);
    // One byte over the cap gives nothing at all, not the first part of the output.
    EXPECT_EQ(run("head -c " + std::to_string(probeOutputCap + 1) + " /dev/zero").size(), 0u);
    // Both streams over the cap, and a program that would go on for ever: one warning, no hang.
    EXPECT_EQ(run("cat /dev/zero >&2 & cat /dev/zero").size(), 0u);
    const auto text = logText();
    const std::string warning = "runCommand: \"/bin/sh\" output exceeded 16777216 bytes; terminating";
    const auto first = text.find(warning);
    ASSERT_NE(first, std::string::npos);
    const auto second = text.find(warning, first + 1);
    ASSERT_NE(second, std::string::npos);
    // One warning belongs to the run one byte over the cap and one to the endless run. A third
    // would mean that the endless run, with both of its streams over the cap, had warned twice.
    EXPECT_EQ(text.find(warning, second + 1), std::string::npos);
}

// Only the output has a cap: a program that writes past it on its error
// output gives its answer, of which error output the ends are logged.
TEST_F(RunCommandTest, ErrorOutputPastTheCapStopsNothing)
{
    const auto past = std::to_string(probeOutputCap + 1000);
    EXPECT_EQ(run("echo first words >&2; head -c " + past + " /dev/zero | tr '\\000' e >&2; echo >&2; echo last words >&2; "
                  "echo answer; exit 1"),
              "answer\n");
    const auto text = logText();
    EXPECT_EQ(text.find("output exceeded"), std::string::npos);
    const auto logged = text.find("\"sh\" stderr: first words\n");
    ASSERT_NE(logged, std::string::npos) << text.substr(0, 2000);
    // The search starts at the first words, so this also checks the order: beginning, note about
    // the omitted bytes, end.
    EXPECT_NE(text.find("bytes of error output left out]\nlast words\n", logged), std::string::npos);
    EXPECT_LT(text.size(), 64u * 1024) << "the error output logged whole";
}

TEST_F(RunCommandTest, DaemonKeepingTheOutputOpenDoesNotHoldTheRun)
{
    // The program exits at once; what it leaves behind keeps stdout open.
    const auto pidFile = sandbox.path("daemon.pid");
    // The background sleep inherits stdout, so end of file would not come for 60 seconds. The run
    // has to end on the exit of the shell instead.
    EXPECT_EQ(run("sleep 60 & echo $! > " + pidFile.string() + "; echo started"), "started\n");
    pid_t daemon = 0;
    std::ifstream(pidFile) >> daemon;
    // Guards the kill below: pid 0 would signal the test's own process group.
    ASSERT_GT(daemon, 0);
    ::kill(daemon, SIGKILL);
}

TEST_F(RunCommandTest, AProgramStillRunningAtTheLimitIsEndedWithWhatItStarted)
{
    const auto pidFile = sandbox.path("pids");
    const auto started = std::chrono::steady_clock::now();
    // The file receives the pid of the sleep and then that of the shell, which `wait` keeps
    // running past the limit. The text "partial" is written before that and is still dropped from
    // the result.
    const auto out = runSync(runCommand("/bin/sh", { "-c", "sleep 300 & echo $! $$ > " + pidFile.string() + "; echo partial; wait" },
                                        std::chrono::milliseconds(300)));
    EXPECT_EQ(out, "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "the limit did not end the run";
    pid_t helper = 0, program = 0;
    std::ifstream(pidFile) >> helper >> program;
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(vantor::testing::processEnds(program, std::chrono::milliseconds(0))); // reaped before the run returned
    // The helper was started by the shell and is no child of this process, so its end is awaited
    // with the default time and not expected at once.
    EXPECT_TRUE(vantor::testing::processEnds(helper));
    EXPECT_NE(logText().find("still ran after 300 ms; terminating"), std::string::npos) << logText();
}

TEST_F(RunCommandTest, ChildRunsInItsOwnSessionWithoutInput)
{
    const auto out = run("ps -o sid= -p $$; ps -o pid= -p $$; cat; echo end");
    std::istringstream lines(out);
    std::string sid, pid, rest;
    // Extraction with >> skips the blanks with which ps pads its numbers.
    lines >> sid >> pid >> rest;
    EXPECT_EQ(sid, pid);   // a session leader: no terminal to prompt on
    EXPECT_EQ(rest, "end"); // stdin is /dev/null: cat ends at once
}

TEST_F(RunCommandTest, CancellationStopsTheChild)
{
    boost::asio::io_context io;
    boost::asio::cancellation_signal cancel;
    std::exception_ptr failure;
    bool finished = false;
    const auto pidFile = sandbox.path("pid");
    // `exec` replaces the shell, so the pid in the file is that of the sleep itself.
    boost::asio::co_spawn(io, runCommand("/bin/sh", { "-c", "echo $$ > " + pidFile.string() + "; exec sleep 60" }),
                          boost::asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr error, std::string) {
                              failure = error;
                              finished = true;
                          }));
    // Cancel once the child has written its pid.
    pid_t pid = 0;
    // The file is opened anew on each check, because it is missing or still empty until the shell
    // has written to it.
    vantor::testing::cancelWhen(io, cancel, [&] { return std::ifstream(pidFile) >> pid && pid > 0; });
    // Returns when the loop has no work left, so the handler and the polling are done with the
    // locals they refer to.
    io.run();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const boost::system::system_error& error) {
        EXPECT_EQ(error.code(), boost::asio::error::operation_aborted);
    }
    EXPECT_FALSE(processExists(pid)); // killed and reaped, not a zombie
}

TEST(FindExecutableOnPath, SearchesPathInOrder)
{
    vantor::testing::GitSandbox sandbox;
    for (const char* folder : { "one", "two" }) {
        fs::create_directories(sandbox.path(folder));
        std::ofstream(sandbox.path(folder) / "tool") << "#!/bin/sh\n";
    }
    fs::permissions(sandbox.path("two") / "tool", fs::perms::owner_all);
    // Folders normally carry execute permission, so a test of the permission alone would accept
    // this one.
    fs::create_directories(sandbox.path("three") / "tool");
    vantor::testing::ScopedEnvironment environment(
        "PATH", sandbox.path("three").string() + "::" + sandbox.path("one").string() + ":" + sandbox.path("two").string());
    EXPECT_EQ(findExecutableOnPath("tool"), sandbox.path("two") / "tool"); // a folder and a plain file are passed over
    EXPECT_EQ(findExecutableOnPath("missing"), fs::path());
    vantor::testing::ScopedWorkingFolder inTwo(sandbox.path("two"));
    // Seen from inside "two", both "." and "../two" lead to the executable tool, so an empty
    // answer shows that relative entries are skipped, not that nothing was there.
    environment.set("PATH", ".:two:../two");
    EXPECT_EQ(findExecutableOnPath("tool"), fs::path()) << "relative entries name the working folder";
    // Without PATH there is no fallback to default folders, although sh exists on the machine.
    environment.unset("PATH");
    EXPECT_EQ(findExecutableOnPath("sh"), fs::path());
}
