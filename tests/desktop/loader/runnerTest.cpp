#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/gitRepoLoaderRunner.h"

#include "tests/desktop/loader/loaderTestSupport.h"
#include "desktop/loader/gitRepoLoaderEnvironment.h"
#include "tests/desktop/loader/loaderTestSupport.h"
#include "tests/support/process.h"
#include "tests/support/scopedEnvironment.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/multiple_exceptions.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <csignal>
#include <fstream>
#include <optional>

using namespace vantor::desktop;
using namespace vantor::testing;
namespace asio = boost::asio;

namespace {

class RunnerTest : public LoaderTest {
protected:
    GitCommandRunner runner = makeSubprocessRunner(gitOnPath());

    std::expected<std::string, std::error_code> runGitIn(const std::filesystem::path& repo,
                                                         std::vector<std::string> args)
    {
        return run(runner(repo, std::move(args)));
    }

    /** A stand-in for git: a shell script with the given body. */
    std::filesystem::path fakeGit(std::string_view body)
    {
        std::filesystem::path script = sandbox.path("fake-git");
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script;
    }

    /** A line of a stand-in's script that writes its process id into `file`, which then appears whole. */
    static std::string writingItsPid(const std::filesystem::path& file)
    {
        return "echo $$ > '" + file.string() + ".tmp'; mv '" + file.string() + ".tmp' '" + file.string() + "'";
    }

    /**
     * Runs "git log" through `runner` in `repo` to its end; with `cancelOnce`, cancels it once that
     * file exists, as it does while git runs (polled until it does, or the run ends without it).
     */
    std::optional<std::expected<std::string, std::error_code>> runLog(const GitCommandRunner& runner,
                                                                      const std::filesystem::path& repo,
                                                                      std::optional<std::filesystem::path> cancelOnce)
    {
        asio::io_context io;
        asio::cancellation_signal cancel;
        std::optional<std::expected<std::string, std::error_code>> result;
        asio::co_spawn(io, runner(repo, {"log"}),
                       asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr, auto value) { result = value; }));
        if (cancelOnce) {
            asio::co_spawn(
                io,
                [&]() -> asio::awaitable<void> {
                    asio::steady_timer timer(io);
                    while (!std::filesystem::exists(*cancelOnce) && !result) {
                        timer.expires_after(std::chrono::milliseconds(2));
                        co_await timer.async_wait(asio::use_awaitable);
                    }
                    if (!result)
                        cancel.emit(asio::cancellation_type::terminal);
                },
                asio::detached);
        }
        io.run();
        return result;
    }
};

} // namespace

// What a failed git printed is no answer: the run fails in git's words. Only
// a revision git does not know stays an answer, the empty output.
TEST_F(RunnerTest, FailingGitIsAnErrorInItsWordsAndLogsItsErrorOutput)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "a.txt", "one\n", "first");
    sandbox.writeFile(repo, "a.txt", "two\n");
    LogCapture log(sandbox.path("log.txt"));

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"an exit code and no words", {"diff", "--exit-code"}, "git diff failed: exit code 1"},
        {"a fatal message, options before the command", {"-c", "x.y=z", "cat-file", "blob", std::string(40, '1')},
         "git cat-file failed: git cat-file 1111111111111111111111111111111111111111: bad file"},
        {"an error message only", {"config", "--get-regexp", "["}, "git config failed: invalid key pattern: ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto failed = runGitIn(repo, c.args);
        ASSERT_FALSE(failed.has_value());
        EXPECT_TRUE(failed.error().message().starts_with(c.message)) << failed.error().message();
    }

    auto unknown = runGitIn(repo, {"rev-parse", "--verify", "no-such-ref"});
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(*unknown, "");

    std::string text = log.text();
    EXPECT_NE(text.find("]: -C \"" + repo.string() + "\" rev-parse --verify no-such-ref"), std::string::npos);
    EXPECT_NE(text.find("git stderr: fatal: Needed a single revision\n"), std::string::npos) << text;
}

TEST_F(RunnerTest, OutputBytesReachTheCallerUnchanged)
{
    auto repo = sandbox.makeRepo("repo");
    const std::string latin1Name = "caf\xe9.txt"; // not UTF-8: must not turn into U+FFFD
    sandbox.writeFile(repo, latin1Name, "x\n");
    sandbox.git(repo, {"add", "--", latin1Name});

    auto listing = runGitIn(repo, {"ls-files", "-z"});
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(*listing, latin1Name + '\0');
}

TEST_F(RunnerTest, AFolderGitRefusesIsAnError)
{
    auto bare = sandbox.makeBareRepo("bare.git");
    std::filesystem::create_directories(sandbox.path("plain"));
    sandbox.writeFile(sandbox.root(), "file.txt", "x");
    struct Case { std::filesystem::path folder; const char* why; GitError error; };
    const Case cases[] = {
        {sandbox.path("missing"), "no such folder", GitError::missingFolder},
        {sandbox.path("file.txt"), "a file", GitError::notARepository},
        {sandbox.path("plain"), "not in a repository", GitError::notARepository},
        {bare, "a bare repository has no work tree", GitError::bareRepository},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto result = runGitIn(c.folder, {"status", "--porcelain"});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error) << result.error().message();
    }
}

TEST_F(RunnerTest, AGitThatCannotStartIsCommandFailed)
{
    auto repo = sandbox.makeRepo("repo");
    LogCapture log(sandbox.path("log.txt"));
    auto result = run(makeSubprocessRunner(sandbox.path("no-git-here"))(repo, {"status"}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), GitError::commandFailed);
    EXPECT_NE(log.text().find("gitRepoLoader: git command failed: "), std::string::npos);
}

TEST_F(RunnerTest, CancellingTheAwaiterKillsGitAndGivesCancelled)
{
    auto repo = sandbox.makeRepo("repo");
    auto pidFile = sandbox.path("git.pid");
    auto fake = fakeGit(writingItsPid(pidFile) + "; exec sleep 60");
    LogCapture log(sandbox.path("log.txt"));

    const auto result = runLog(makeSubprocessRunner(fake), repo, pidFile);
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), GitError::cancelled);
    pid_t pid = std::stoi(sandbox.readFile(sandbox.root(), "git.pid"));
    EXPECT_TRUE(processEnds(pid, std::chrono::milliseconds(0))) << "git still runs";
    EXPECT_EQ(log.text().find("git command failed"), std::string::npos);
}

// The standard output is kept up to its cap: past it the run is abandoned.
TEST_F(RunnerTest, OutputPastTheCapAbandonsTheRun)
{
    auto repo = sandbox.makeRepo("repo");
    constexpr std::size_t limit = 100000;
    LogCapture log(sandbox.path("log.txt"));
    auto fill = [&](std::size_t bytes) { return fakeGit("yes | head -c " + std::to_string(bytes)); };
    auto atLimit = fill(limit);
    EXPECT_EQ(run(runGit(atLimit, repo, {}, limit)).size(), limit);
    auto pastLimit = fill(limit + 1);
    try {
        run(runGit(pastLimit, repo, {}, limit));
        ADD_FAILURE() << "an output past its cap must end the run";
    } catch (const boost::system::system_error& error) {
        EXPECT_EQ(error.code(), asio::error::message_size);
    }
    EXPECT_NE(log.text().find("]: -C \"" + repo.string() + "\": output exceeded 100000 bytes; terminating"),
              std::string::npos)
        << log.text();
}

// However much git writes on its error output, the run ends as git ends: its
// answer when it succeeds, its last words when it fails, where it was stopped
// past 4 MiB of error output and failed quoting a line from the middle; and
// one that writes without end runs until the query is cancelled.
TEST_F(RunnerTest, ErrorOutputOfAnyLengthEndsTheRunAsGitEnds)
{
    auto repo = sandbox.makeRepo("repo");
    const std::string warnings = writingWarnings(6 * mebibyte);
    auto answering = fakeGit(warnings + "echo the answer");
    EXPECT_EQ(run(runGit(answering, repo, {"log"})), "the answer\n");
    auto failing = fakeGit(warnings + "echo 'fatal: the cause comes last' >&2; exit 128");
    auto failed = run(makeSubprocessRunner(failing)(repo, {"log"}));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "git log failed: the cause comes last");

    const auto passed = sandbox.path("passed");
    auto endless = fakeGit(warnings + "touch '" + passed.string() + "'\nexec yes 'lint: still failing' >&2");
    const auto result = runLog(makeSubprocessRunner(endless), repo, passed);
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), GitError::cancelled) << result->error().message();
    EXPECT_TRUE(std::filesystem::exists(passed)) << "git was ended before it wrote 6 MiB";
}

// Of a failing git's error output, what its messages need is kept: the
// beginning and the end, where the fatal message that fails the run comes
// after any number of warnings. The rest is counted, not kept.
TEST_F(RunnerTest, AFailingGitsErrorOutputKeepsItsEndsAndItsWords)
{
    auto repo = sandbox.makeRepo("repo");
    auto fake = fakeGit("i=0; while [ $i -lt 20000 ]; do echo \"warning: noise line $i\"; i=$((i+1)); done >&2\n"
                        "echo 'fatal: the cause comes last' >&2; exit 128");
    LogCapture log(sandbox.path("log.txt"));
    auto result = run(makeSubprocessRunner(fake)(repo, {"log"}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "git log failed: the cause comes last");

    const std::string text = log.text();
    const std::size_t logged = text.find("git stderr: ");
    ASSERT_NE(logged, std::string::npos) << text;
    const std::string_view errors = std::string_view(text).substr(logged);
    EXPECT_NE(errors.find("warning: noise line 0\n"), std::string::npos);
    EXPECT_NE(errors.find("bytes of error output left out]\n"), std::string::npos);
    EXPECT_NE(errors.find("\nwarning: noise line 19999\nfatal: the cause comes last"), std::string::npos);
    EXPECT_EQ(errors.find("warning: noise line 10000\n"), std::string::npos);
    EXPECT_LT(errors.size(), 32u * 1024) << "some 500 KB of warnings, kept to its ends";
}

// A git that the run leaves before git ended, cancelled, is asked to end
// first (SIGTERM: git removes its lock files), and is gone when the run fails.
TEST_F(RunnerTest, AGitTheRunLeavesIsAskedToEndBeforeItIsKilled)
{
    auto repo = sandbox.makeRepo("repo");
    const auto pidFile = sandbox.path("git.pid");
    const auto endedFile = sandbox.path("ended");
    // The shell runs its trap once the command in front ends, which the wait builtin does at
    // once, also for a signal that came while it started the sleep. Its own messages ("Terminated")
    // go elsewhere.
    auto fake = fakeGit("exec 3>&2 2>/dev/null\n"
                        "trap 'echo TERM > \"" + endedFile.string() + "\"; exit 143' TERM\n" + writingItsPid(pidFile)
                        + "\nwhile :; do sleep 1 & wait $!; done");
    const auto result = runLog(makeSubprocessRunner(fake), repo, pidFile);
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), GitError::cancelled);
    EXPECT_EQ(sandbox.readFile(sandbox.root(), "ended"), "TERM\n") << "git was killed unasked";
    const pid_t pid = std::stoi(sandbox.readFile(sandbox.root(), "git.pid"));
    EXPECT_TRUE(processEnds(pid, std::chrono::milliseconds(0))) << "git still runs";
}

// A git that writes without end on its output while it holds its error
// output open is stopped at the cap, with everything it started: the run does
// not wait for the other stream to end.
TEST_F(RunnerTest, OutputWithoutEndPastTheCapEndsTheRunWhileTheOtherStreamStaysOpen)
{
    auto repo = sandbox.makeRepo("repo");
    constexpr std::size_t cap = 100000;
    const auto pidFile = sandbox.path("held.pid");
    // A program git started holds both streams too; it goes with git's process group.
    auto fake = fakeGit("sleep 600 & echo $! > '" + pidFile.string() + "'\nexec yes");
    try {
        runSyncWithin(runGit(fake, repo, {"log"}, cap), std::chrono::seconds(60));
        ADD_FAILURE() << "output without end must end the run";
    } catch (const boost::system::system_error& error) {
        EXPECT_EQ(error.code(), asio::error::message_size);
    }
    const pid_t held = std::stoi(sandbox.readFile(sandbox.root(), "held.pid"));
    EXPECT_TRUE(processEnds(held, std::chrono::seconds(60))) << "the program git started still runs";
}

TEST_F(RunnerTest, TheProgramsGitVariablesDoNotRedirectQueries)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "a.c", "int a;\n", "first");
    sandbox.writeFile(repo, "a.c", "int b;\n");
    auto other = sandbox.makeRepo("other");
    // As if the program had been started from a hook of another repository.
    std::optional<ScopedEnvironment> started(std::in_place, "GIT_DIR", (other / ".git").string());
    started->set("GIT_WORK_TREE", other.string());
    started->set("GIT_GLOB_PATHSPECS", "1"); // would clash with the literal pathspecs of the queries

    auto status = run(loader.loadWorkingChanges(repo));
    started.reset();
    ASSERT_TRUE(status.has_value());
    ASSERT_EQ(status->unstaged.size(), 1u);
    EXPECT_EQ(status->unstaged[0].path, "a.c");
}

TEST(ErrorFromException, TellsCancellationFromOtherFailures)
{
    EXPECT_EQ(errorFromException(boost::system::system_error(asio::error::operation_aborted)), GitError::cancelled);
    EXPECT_EQ(errorFromException(boost::system::system_error(asio::error::message_size)), GitError::commandFailed);
    EXPECT_EQ(errorFromException(std::runtime_error("x")), GitError::commandFailed);
    // Joined coroutines that fail together: the first failure decides.
    auto aborted = std::make_exception_ptr(boost::system::system_error(asio::error::operation_aborted));
    EXPECT_EQ(errorFromException(asio::multiple_exceptions(aborted)), GitError::cancelled);
    auto other = std::make_exception_ptr(std::runtime_error("x"));
    EXPECT_EQ(errorFromException(asio::multiple_exceptions(other)), GitError::commandFailed);
}

TEST_F(RunnerTest, ChildrenGetASafeEnvironmentAndNothingElseOfOurs)
{
    auto repo = sandbox.makeRepo("repo");
    ScopedEnvironment environment("GIT_DIR", "/elsewhere/.git");
    environment.set("LC_ALL", "de_DE.UTF-8");
    // Opened without O_CLOEXEC, as careless code might; high, away from the shell's own descriptors.
    int leaked = ::dup2(::open("/dev/null", O_RDONLY), 57);
    ASSERT_EQ(leaked, 57);
    auto fake = fakeGit("env; echo \"session=$(cut -d' ' -f6 /proc/$$/stat) pid=$$\"; "
                        "echo fds: $(ls /proc/$$/fd); cat; echo \"args: $*\"");

    auto output = run(makeSubprocessRunner(fake)(repo, {"status", "--porcelain"}));
    ::close(leaked);
    ASSERT_TRUE(output.has_value());
    std::vector<std::string> lines = vantor::desktop::splitLines(*output);
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("LC_ALL=C"));
    EXPECT_TRUE(has("GIT_OPTIONAL_LOCKS=0"));
    EXPECT_TRUE(has("GIT_LITERAL_PATHSPECS=1"));
    // The configuration that would change git's output is stated before every query.
    std::string overrides;
    for (const std::string& argument : vantor::desktop::loaderConfigOverrides())
        overrides += " " + argument;
    EXPECT_TRUE(has("args: -C " + repo.string() + overrides + " status --porcelain"));
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.starts_with("GIT_DIR=")) << line;
        if (line.starts_with("session=")) {
            std::string session = line.substr(8, line.find(' ') - 8);
            EXPECT_EQ("session=" + session + " pid=" + session, line) << "git must lead a session of its own";
        }
        if (line.starts_with("fds: ")) {
            std::istringstream fds(line.substr(5));
            for (std::string fd; fds >> fd;)
                EXPECT_NE(fd, std::to_string(leaked)) << "a descriptor of ours reached git";
        }
    }
}
