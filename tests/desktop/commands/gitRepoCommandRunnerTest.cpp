/*
 * Checks how GitRepoCommandRunner turns a command into a registry task, a git process and UI
 * callbacks, using git itself or shell scripts that stand in for it. A test hands a command to the
 * fixture's run, gets a task id back, and then pumps the UI queue with runUntil until the registry
 * shows the state it waits for. Registry signals and callbacks write into one shared Events list,
 * so their relative order can be compared as a whole. Work runs on a small thread pool and comes
 * back through the UI queue, so nothing posted there takes effect until the test pumps it. Fake
 * gits leave pids or names in sandbox files, which lets tests check processes as well as task
 * states.
 */
#include "desktop/commands/gitRepoCommandRunner.h"

#include "foundation/settingsStore.h"
#include "common/threadPool.h"
#include "common/uiExecutionContext.h"
#include "desktop/commands/gitRepoCommand.h"
#include "desktop/commands/gitRepoCommitCommand.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/git/taskRegistry.h"
#include "tests/support/authHttpServer.h"
#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/testQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace vantor::desktop;
using namespace vantor::testing;
namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

/**
 * A command that runs git with fixed arguments after "-C <repository>" and
 * classifies its output as the real commands do: progress, the error sink,
 * authentication failures.
 */
class TestCommand : public IGitRepoCommand {
public:
    TestCommand(std::vector<std::string> args, int concurrency = 3, std::string title = "Test")
        : m_args(std::move(args))
        , m_concurrency(concurrency)
        , m_title(std::move(title))
    {
    }

    std::string title() const override { return m_title; }
    std::string failureTitle() const override { return m_title + " failed"; }
    int concurrency() const override { return m_concurrency; }

    asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override
    {
        // Counted at the start of an execution, so a retry of the same command after a credential
        // prompt shows as 2.
        ++*executions;
        std::string error;
        bool authenticationFailed = false;
        auto sink = makeGitErrorSink(error);
        // The lambda refers to locals of this coroutine. They live in its frame across the
        // co_await below, so lines may arrive while it is suspended.
        auto onLine = [&](std::string line) {
            // Once one line has matched, the flag stays set, whatever git prints afterwards.
            authenticationFailed = authenticationFailed || isAuthenticationFailure(line);
            if (auto percent = parseFetchProgress(line); percent && onProgress)
                onProgress(*percent);
            // The line is moved away here, so both parsers above must have read it first.
            sink(std::move(line));
        };
        std::vector<std::string> args { "-C", repository.string() };
        // The arguments are copied, not moved, because one command object may be executed twice.
        args.insert(args.end(), m_args.begin(), m_args.end());
        int exitCode = co_await runner(std::move(args), onLine, {});
        co_return GitCommandResult { exitCode, std::move(error), authenticationFailed };
    }

    // Shared so that a test can keep the counter after the command itself has been moved into the
    // runner. Take the copy before the move.
    std::shared_ptr<std::atomic<int>> executions = std::make_shared<std::atomic<int>>(0);

private:
    std::vector<std::string> m_args;
    int m_concurrency;
    std::string m_title;
};

// Fails by exception instead of by exit code, without calling the process runner.
class ThrowingCommand : public TestCommand {
public:
    ThrowingCommand()
        : TestCommand({})
    {
    }
    asio::awaitable<GitCommandResult> execute(std::filesystem::path, GitProcessRunner) override
    {
        throw std::runtime_error("broken command");
        // Never reached, but the co_return makes this function a coroutine: the exception then
        // surfaces when the result is awaited, not at the call.
        co_return GitCommandResult {};
    }
};

/** What the callbacks and the registry's signals saw, in order. */
struct Events {
    std::vector<std::string> list;
    // Set by the success callback alone; a failed operation leaves it at the default id, which
    // equals no running thread.
    std::thread::id callbackThread;

    // The returned callback holds a pointer to this object, so the Events must outlive any
    // operation that may still call it.
    std::function<void()> success()
    {
        return [this] {
            callbackThread = std::this_thread::get_id();
            list.push_back("success");
        };
    }
    GitRepoCommandRunner::FinishedCallback finished()
    {
        // Any status other than succeeded is recorded as failed.
        return [this](TaskStatus status) {
            list.push_back(status == TaskStatus::succeeded ? "finished:succeeded" : "finished:failed");
        };
    }
};

using UiQueue = vantor::testing::TestQueue;

// Owns a UI queue, pool, settings store, registry and runner for one test, plus a repository
// "repo" with a single commit "first" that tracks a.txt.
class GitRepoCommandRunnerTest : public GitTest {
protected:
    GitRepoCommandRunnerTest()
    {
        // Connected before a test starts anything, so the list also shows where the registry's
        // signal falls relative to the callbacks.
        registry.taskFinished.connect([this](const TaskRegistry::Task& task) {
            events.list.push_back("taskFinished:" + std::to_string(task.id));
        });
        repo = sandbox.makeRepo("repo");
        sandbox.commitFile(repo, "a.txt", "a", "first");
    }

    // Runs before the members are destroyed, so the queue, pool and runner are still there to
    // carry the cancellations through. A task that stays marked as running costs the whole default
    // timeout of 30 seconds here.
    ~GitRepoCommandRunnerTest() override
    {
        // Cancel whatever still runs so no git outlives the test.
        for (const auto& task : registry.tasks())
            if (task.cancel)
                task.cancel();
        runUntil([this] { return !anyRunning(); });
    }

    /** Runs the UI loop until `done` holds; false after a generous timeout. */
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds timeout = 30s)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        // The condition is checked before the clock, so one that already holds returns true
        // without pumping the queue. The deadline is looked at between slices of 20 ms and may be
        // overrun by about one slice.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            ui.runFor(20ms);
        }
        return true;
    }

    bool anyRunning()
    {
        for (const auto& task : registry.tasks())
            if (task.status == TaskStatus::running)
                return true;
        return false;
    }

    // Throws for an id the registry does not list, so a wrong id ends the test with an exception
    // instead of reading a missing task.
    const TaskRegistry::Task& task(std::uint64_t id)
    {
        for (const auto& t : registry.tasks())
            if (t.id == id)
                return t;
        throw std::runtime_error("no visible task " + std::to_string(id));
    }

    // Finished means no longer running, whether it succeeded or failed; tests check the status
    // separately.
    bool finishedTask(std::uint64_t id) { return !registry.isRunning(id); }

    /** Makes the runner use this fake git, through the settings store. */
    std::filesystem::path useFakeGit(const std::string& body)
    {
        auto git = writeScript(sandbox.path("fake"), "git", body);
        // Replaces the whole list with one row marked as primary, so commands started afterwards
        // use the script.
        store.replaceGitInstallations({ { std::nullopt, git.string(), "fake", true } });
        return git;
    }

    std::uint64_t run(std::unique_ptr<IGitRepoCommand> command, const std::filesystem::path& repository)
    {
        return runner.run(std::move(command), repository, events.success(), events.finished(), false);
    }

    // Gives an empty string for a task without messages, so it can also be streamed into an
    // assertion's failure text.
    std::string lastMessage(std::uint64_t id)
    {
        const auto& messages = task(id).messages;
        return messages.empty() ? std::string() : messages.back().text;
    }

    std::filesystem::path repo;
    // Members are destroyed in reverse order, so the order of declaration matters: the queue comes
    // before the context whose lambda posts to it, and both come before the pool.
    UiQueue ui;
    vantor::UiExecutionContext uiContext { [this](std::function<void()> work) { ui.post(std::move(work)); } };
    asio::any_io_executor uiExecutor = uiContext.executor();
    vantor::ThreadPool pool { 2 }; // destroyed first: its workers post to the UI context
    vantor::SettingsStore store { sandbox.path("data") / "vantor.db" };
    TaskRegistry registry;
    Events events;
    // Declared after the pool, store and registry it is given, so it is destroyed before them.
    GitRepoCommandRunner runner { [this] { return pool.nextExecutor(); }, uiExecutor, &store, &registry };
    ScopedEnvironment environment;
};

} // namespace

// The order checked is the registry's signal first, then success, then finished, so the registry
// has already announced the end when a callback runs.
TEST_F(GitRepoCommandRunnerTest, ASuccessIsAnnouncedBeforeTheCallbacksRunOnTheUiThread)
{
    auto id = run(std::make_unique<TestCommand>(std::vector<std::string> { "commit", "--allow-empty", "-m", "From the runner" }),
                  repo);
    // The task is registered before run returns: it is listed as running and can be cancelled
    // although the queue has not been pumped yet.
    EXPECT_EQ(task(id).status, TaskStatus::running);
    EXPECT_TRUE(task(id).cancel);
    EXPECT_EQ(task(id).repository, repo);
    ASSERT_TRUE(runUntil([&] { return events.list.size() == 3; }));

    EXPECT_EQ(events.list, (std::vector<std::string> { "taskFinished:1", "success", "finished:succeeded" }));
    EXPECT_EQ(events.callbackThread, std::this_thread::get_id());
    EXPECT_EQ(task(id).status, TaskStatus::succeeded);
    // A commit prints no transfer progress, so the 100 comes from the success itself.
    EXPECT_EQ(task(id).progress, 100);
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "From the runner\n");
}

// Three ways to fail: git with a message, git without one, and a command that throws. All three
// end in the same pair of events.
TEST_F(GitRepoCommandRunnerTest, AFailureCarriesGitsMessageOrTheFailureTitle)
{
    auto id = run(std::make_unique<TestCommand>(std::vector<std::string> { "checkout", "no-such-branch" }), repo);
    ASSERT_TRUE(runUntil([&] { return finishedTask(id); }));
    EXPECT_EQ(task(id).status, TaskStatus::failed);
    // Git writes this line with an "error: " prefix, which the task's message leaves out.
    EXPECT_EQ(lastMessage(id), "pathspec 'no-such-branch' did not match any file(s) known to git");

    useFakeGit("exit 1\n"); // fails without a word
    auto silent = run(std::make_unique<TestCommand>(std::vector<std::string> {}), repo);
    ASSERT_TRUE(runUntil([&] { return finishedTask(silent); }));
    // With no output to quote, the message is the command's failureTitle: "Test" plus " failed".
    EXPECT_EQ(lastMessage(silent), "Test failed");

    auto throwing = run(std::make_unique<ThrowingCommand>(), repo);
    ASSERT_TRUE(runUntil([&] { return finishedTask(throwing); }));
    // The exception's own text, "broken command", does not reach the task; the failure title
    // stands in for it.
    EXPECT_EQ(lastMessage(throwing), "Test failed");
    EXPECT_EQ(events.list, (std::vector<std::string> { "taskFinished:1", "finished:failed", "taskFinished:2",
                                                       "finished:failed", "taskFinished:3", "finished:failed" }));
}

// With no installation stored and a PATH that leads to an empty directory, no git can be found.
TEST_F(GitRepoCommandRunnerTest, WithoutGitTheOperationFailsVisiblyAndTheCallerHearsOfIt)
{
    std::filesystem::create_directories(sandbox.path("empty"));
    environment.set("PATH", sandbox.path("empty").string());
    auto command = std::make_unique<TestCommand>(std::vector<std::string> { "status" }, 1, "Fetch");
    auto executions = command->executions;

    auto id = run(std::move(command), repo);
    // Settled before run returns: the caller's busy state is cleared at once.
    EXPECT_EQ(events.list, (std::vector<std::string> { "taskFinished:1", "finished:failed" }));
    EXPECT_EQ(task(id).title, "Fetch");
    EXPECT_EQ(task(id).status, TaskStatus::failed);
    // The task is recorded with concurrency 0 and no repository, although the command was started
    // on repo with concurrency 1.
    EXPECT_EQ(task(id).concurrency, 0);
    EXPECT_TRUE(task(id).repository.empty());
    EXPECT_EQ(lastMessage(id), "git executable not found");
    // The lookup fails before the command is executed at all.
    EXPECT_EQ(*executions, 0);
}

TEST_F(GitRepoCommandRunnerTest, EveryCommandRunsTheInstallationInUseAtItsStart)
{
    // Two stand-ins for two git installations, each leaving its name in one shared record.
    const std::filesystem::path record = sandbox.path("ran");
    // The script appends one line with its name, so the record shows which installation ran, in
    // what order and how often.
    auto installation = [&](const std::string& name) {
        return writeScript(sandbox.path(name), "git", "echo " + name + " >> '" + record.string() + "'\n").string();
    };
    // Both rows carry the same version text, and the primary flag goes to the second, so picking
    // the first row blindly would record "earlier".
    std::vector<vantor::GitInstallation> rows { { std::nullopt, installation("earlier"), "2.39", false },
        { std::nullopt, installation("chosen"), "2.39", true } };
    store.replaceGitInstallations(rows);
    auto first = run(std::make_unique<TestCommand>(std::vector<std::string> { "status" }), repo);
    ASSERT_TRUE(runUntil([&] { return finishedTask(first); }));

    // Switched in the settings: the next command takes the new one, without a restart.
    rows[0].is_primary = true;
    rows[1].is_primary = false;
    store.replaceGitInstallations(rows);
    auto second = run(std::make_unique<TestCommand>(std::vector<std::string> { "status" }), repo);
    ASSERT_TRUE(runUntil([&] { return finishedTask(second); }));
    // One line per command: "chosen" from before the switch, "earlier" from after it.
    EXPECT_EQ(sandbox.readFile(sandbox.root(), "ran"), "chosen\nearlier\n");
}

// Concurrency decides who may share a repository: two commands with 1 run side by side, while one
// with 3 is refused as long as they run.
TEST_F(GitRepoCommandRunnerTest, ABusyRepositoryRefusesConflictingOperationsAndCancelEndsGit)
{
    // The shell writes its own pid and then execs sleep, which keeps that pid, so the recorded
    // number is the process that cancel has to end.
    auto git = useFakeGit("echo $$ >> \"$(dirname \"$0\")/pids\"\nexec sleep 300\n");
    auto pidsFile = git.parent_path() / "pids";
    auto first = run(std::make_unique<TestCommand>(std::vector<std::string> { "fetch" }, 1, "Fetch"), repo);
    auto secondFetch = run(std::make_unique<TestCommand>(std::vector<std::string> { "fetch" }, 1, "Fetch"), repo / "");
    // Both fetches run; a work-tree command on the same repository (spelt otherwise) is refused.
    auto blockedCommand = std::make_unique<TestCommand>(std::vector<std::string> { "commit" }, 3, "Commit");
    auto blockedExecutions = blockedCommand->executions;
    // The "sub" directory is not created here, so the path matches repo only once its ".." is
    // folded away as text.
    auto blocked = run(std::move(blockedCommand), sandbox.path("repo/sub/.."));
    // Checked without pumping the queue: a refusal is settled before run returns.
    EXPECT_EQ(task(blocked).status, TaskStatus::failed);
    EXPECT_EQ(lastMessage(blocked), "Another git operation is already running for this repository");
    EXPECT_EQ(task(blocked).concurrency, 0);
    // The refused command got id 3, and its events are the only ones so far because both fetches
    // are still running.
    EXPECT_EQ(events.list, (std::vector<std::string> { "taskFinished:3", "finished:failed" }));
    EXPECT_TRUE(registry.isRunning(first));
    EXPECT_TRUE(registry.isRunning(secondFetch));

    // Newlines are counted, not numbers, so a pid still being written is not taken for a complete
    // one. Until the file exists the count is 0.
    ASSERT_TRUE(runUntil([&] {
        std::ifstream file(pidsFile);
        return std::count(std::istreambuf_iterator<char>(file), {}, '\n') == 2;
    }));
    std::vector<pid_t> started;
    std::ifstream file(pidsFile);
    for (pid_t pid; file >> pid;)
        started.push_back(pid);

    task(first).cancel();
    task(first).cancel(); // a second click changes nothing
    task(secondFetch).cancel();
    ASSERT_TRUE(runUntil([&] { return !anyRunning(); }));
    EXPECT_EQ(task(first).status, TaskStatus::failed);
    EXPECT_EQ(lastMessage(first), "Stopped");
    EXPECT_EQ(lastMessage(secondFetch), "Stopped");
    // No waiting time is granted: once a task is no longer running, its git must be gone already.
    for (pid_t pid : started)
        EXPECT_TRUE(processEnds(pid, 0ms)) << pid;
    EXPECT_EQ(*blockedExecutions, 0);
    // Three failures: the refused commit and the two stopped fetches.
    EXPECT_EQ(std::count(events.list.begin(), events.list.end(), "finished:failed"), 3);
    EXPECT_EQ(std::count(events.list.begin(), events.list.end(), "success"), 0);
}

// A commit whose pre-commit hook writes megabytes of warnings ends as git
// ends, as in a terminal: made when the hook passes, failed in the hook's first
// and last words when it fails, where the run was stopped past 4 MiB of error output
// and quoted a line from the middle of what the hook wrote.
TEST_F(GitRepoCommandRunnerTest, ACommitWhoseHookWritesMegabytesOfWarningsEndsAsGitEnds)
{
    struct Case {
        const char* what;
        std::uint64_t bytes;
        std::string last;
        int exitCode;
        std::string message; // of a failure
    };
    const Case cases[] = {
        { "10 MB, then failing", 10'000'000, "lint: a.txt:1: tab in indentation; commit refused", 1,
          std::string(lintWarning) + "\nlint: a.txt:1: tab in indentation; commit refused" },
        { "6 MiB, then passing", 6 * mebibyte, "lint: 3 warnings, no errors", 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Remembered so that the failing case can show that no commit was made.
        const std::string head = sandbox.headId(repo);
        // The case's name is the file content, so both rounds have a staged change to commit.
        sandbox.writeFile(repo, "a.txt", c.what);
        sandbox.git(repo, { "add", "a.txt" });
        writeWarningPreCommitHook(repo / ".git" / "hooks", "lint: checking 1 file", c.bytes, c.last, c.exitCode);
        auto id = run(makeGitRepoCommitCommand(c.what, false), repo);
        // Four minutes instead of the default 30 seconds, since the hook has megabytes to write
        // and git has to pass them on.
        ASSERT_TRUE(runUntil([&] { return finishedTask(id); }, 4min));
        if (c.exitCode == 0) {
            EXPECT_EQ(task(id).status, TaskStatus::succeeded) << lastMessage(id);
            EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), std::string(c.what) + "\n");
        } else {
            EXPECT_EQ(task(id).status, TaskStatus::failed);
            const std::string message = lastMessage(id);
            EXPECT_TRUE(message.starts_with("lint: checking 1 file\n")) << message;
            EXPECT_TRUE(message.ends_with(c.message)) << message;
            // Eleven lines have ten newlines between them: 3 + 1 + 7 = 11, with none after the
            // last.
            EXPECT_EQ(std::ranges::count(message, '\n'), 10) << "the hook's first three lines, \"…\" and its last seven";
            EXPECT_EQ(sandbox.headId(repo), head);
        }
        // Holds for both outcomes: a lock left behind would block the next git command that
        // changes the index.
        EXPECT_FALSE(std::filesystem::exists(repo / ".git" / "index.lock"));
    }
}

// A failure's words are made fit to show: binary junk a hook writes is summed
// up, a colour's escape sequence left out and bytes that are no UTF-8 read one
// U+FFFD a run, where each byte showed as a replacement glyph of its own.
TEST_F(GitRepoCommandRunnerTest, AFailureInBytesThatAreNotTextIsToldInWordsFitToShow)
{
    sandbox.writeFile(repo, "a.txt", "changed");
    sandbox.git(repo, { "add", "a.txt" });
    // 3000 random bytes on one line, as a hook that prints a binary file does.
    writeScript(repo / ".git" / "hooks", "pre-commit",
                "head -c 3000 /dev/urandom | tr '\\n\\r' '\\200\\201' >&2\n"
                "printf '\\n\\033[31mlint:\\033[0m caf\\351\\351 is not allowed\\n' >&2\nexit 1\n");
    auto id = run(makeGitRepoCommitCommand("never made", false), repo);
    ASSERT_TRUE(runUntil([&] { return finishedTask(id); }));
    EXPECT_EQ(task(id).status, TaskStatus::failed);
    // The hook's tr turns newline and carriage return into bytes 0x80 and 0x81, so the random part
    // stays one line of exactly 3000 bytes. The sequences around "lint:" disappear, and the two
    // bytes \351\351 form one run, hence a single U+FFFD.
    EXPECT_EQ(lastMessage(id), "[3000 bytes that are not text]\nlint: caf\uFFFD is not allowed");
}

// A commit its pre-commit hook holds runs as long as the hook does, one that
// waits or one that writes warnings without end (past 6 MiB, where such a
// commit was stopped at 4 MiB), until the task's cancel ends it: the hook is
// ended with git, which removes its index.lock, and the task says it was stopped.
TEST_F(GitRepoCommandRunnerTest, CancelEndsACommitItsHookHolds)
{
    sandbox.writeFile(repo, "a.txt", "changed");
    sandbox.git(repo, { "add", "a.txt" });
    const auto pidFile = sandbox.path("hook.pid");
    // A marker that the hook has reached the point where it holds the commit. The waiting hook
    // writes its pid first, so the pid file can be read once the marker exists.
    const auto passed = sandbox.path("passed");
    struct Case {
        const char* what;
        // A function, so that a hook is installed in its own round and replaces the one before it.
        std::function<void()> writeHook;
    };
    const Case cases[] = {
        { "waiting", [&] { writeScript(repo / ".git" / "hooks", "pre-commit",
                                       "echo $$ > '" + pidFile.string() + "'\ntouch '" + passed.string() + "'\nexec sleep 600\n"); } },
        { "writing without end", [&] { writeEndlessPreCommitHook(repo / ".git" / "hooks", 6 * mebibyte, pidFile, passed); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker left from the previous round would end the wait below before the new hook has
        // started.
        std::filesystem::remove(passed);
        events.list.clear();
        c.writeHook();
        auto id = run(makeGitRepoCommitCommand("never made", false), repo);
        // Also stops when the task finishes early, so a commit that fails by itself is reported by
        // the next assertion instead of after four minutes.
        ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(passed) || finishedTask(id); }, 4min));
        ASSERT_TRUE(registry.isRunning(id)) << lastMessage(id);
        ASSERT_TRUE(task(id).cancel);
        task(id).cancel();
        ASSERT_TRUE(runUntil([&] { return finishedTask(id); }));
        EXPECT_EQ(task(id).status, TaskStatus::failed);
        EXPECT_EQ(lastMessage(id), "Stopped") << "stopped, where it said \"Failed to commit\"";
        EXPECT_EQ(events.list, (std::vector<std::string> { "taskFinished:" + std::to_string(id), "finished:failed" }));
        // The waiting hook execs sleep under the pid it wrote, so this looks at the process that
        // held the commit, not at git.
        EXPECT_TRUE(processEnds(std::stoi(sandbox.readFile(sandbox.root(), "hook.pid")))) << "the hook still runs";
        EXPECT_FALSE(std::filesystem::exists(repo / ".git" / "index.lock"));
    }
    // The fixture's commit is still the newest, so neither round made one.
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "first\n");
}

// Progress has to show on the task while git is still running, not just at its end.
TEST_F(GitRepoCommandRunnerTest, ProgressReachesTheTask)
{
    // The updates end in a carriage return, as git's own do, and the echo ends the last line. The
    // sleep then keeps the task running, as a success would set progress to 100.
    useFakeGit("i=0\n"
               "while [ $i -le 100 ]; do printf 'Receiving objects: %3d%% (%d/100)\\r' $i $i >&2; i=$((i+1)); done\n"
               "echo >&2\n"
               "exec sleep 300\n");
    auto id = run(std::make_unique<TestCommand>(std::vector<std::string> { "fetch" }, 1, "Fetch"), repo);
    ASSERT_TRUE(runUntil([&] { return task(id).progress == 70; }));
    task(id).cancel();
    ASSERT_TRUE(runUntil([&] { return finishedTask(id); }));
}

// With no credential provider set there is nobody to ask, so the command is executed once and the
// task carries git's message without its "fatal: " prefix.
TEST_F(GitRepoCommandRunnerTest, AnAuthenticationFailureWithoutAProviderFailsAtOnce)
{
    useFakeGit("echo \"fatal: Authentication failed for 'https://host/r.git/'\" >&2\nexit 128\n");
    auto command = std::make_unique<TestCommand>(std::vector<std::string> { "push" }, 1, "Push");
    auto executions = command->executions;
    auto id = run(std::move(command), repo);
    ASSERT_TRUE(runUntil([&] { return finishedTask(id); }));
    EXPECT_EQ(lastMessage(id), "Authentication failed for 'https://host/r.git/'");
    EXPECT_EQ(*executions, 1);
}

TEST_F(GitRepoCommandRunnerTest, TheCredentialPromptIsAskedOncePerAnswer)
{
    useFakeGit("echo \"fatal: could not read Username for 'https://host': terminal prompts disabled\" >&2\nexit 128\n");
    // An answer is a user name and password, or nullopt when the prompt is declined. The two
    // counts are what the round expects.
    struct Case {
        const char* name;
        std::vector<std::optional<std::pair<std::string, std::string>>> answers;
        int prompts;
        int executions;
    };
    // The last case traced: run 1 fails, prompt 1 returns an empty pair, run 2 fails, prompt 2 is
    // declined, which makes 2 prompts and 2 executions. With "a" and "b", the failure of run 2
    // ends the task without asking again.
    const Case cases[] = {
        { "declined", { std::nullopt }, 1, 1 },
        { "credentials that fail again: no second prompt", { std::pair<std::string, std::string> { "a", "b" } }, 1, 2 },
        { "an empty answer retries without credentials, so it asks again",
          { std::pair<std::string, std::string> { "", "" }, std::nullopt }, 2, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> prompts;
        std::size_t next = 0;
        // Refers to this round's locals, so it must not be called once the round is over; the next
        // round installs its own provider.
        runner.setCredentialProvider([&](const std::string& title) {
            prompts.push_back(title);
            // When the answers run out the prompt counts as declined, so an unexpected extra
            // prompt shows up as a wrong count, not as a read past the end.
            return next < c.answers.size() ? c.answers[next++] : std::nullopt;
        });
        auto command = std::make_unique<TestCommand>(std::vector<std::string> { "push" }, 1, "Push");
        auto executions = command->executions;
        events.list.clear();
        auto id = run(std::move(command), repo);
        ASSERT_TRUE(runUntil([&] { return finishedTask(id); }));

        // The provider is given the command's title, so the expected list is "Push" repeated once
        // per prompt.
        EXPECT_EQ(prompts, std::vector<std::string>(c.prompts, "Push"));
        EXPECT_EQ(*executions, c.executions);
        EXPECT_EQ(task(id).status, TaskStatus::failed);
        EXPECT_EQ(lastMessage(id), "could not read Username for 'https://host': terminal prompts disabled");
        // However many executions there were, the end is announced once.
        EXPECT_EQ(events.list, (std::vector<std::string> { "taskFinished:" + std::to_string(id), "finished:failed" }));
    }
}

// The whole retry: the first fetch is refused, the provider answers, and the second fetch has to
// bring in the pushed commit.
TEST_F(GitRepoCommandRunnerTest, CredentialsReachGitOnTheRetry)
{
    // A remote behind HTTP that answers 401 until it gets alice's credentials.
    auto served = sandbox.makeBareRepo("served.git");
    auto work = sandbox.cloneRepo(served, "work");
    auto pushed = sandbox.commitFile(work, "f.txt", "content", "Published");
    sandbox.git(work, { "push", "origin", "main" });
    // Writes the lists of refs and packs that git needs to fetch from a plain HTTP server, which
    // runs no git on its side.
    sandbox.git(served, { "update-server-info" });
    AuthHttpServer server(sandbox.root(), "Basic YWxpY2U6czNjcmV0"); // base64 of "alice:s3cret"
    sandbox.git(repo, { "remote", "add", "origin", server.url() + "/served.git" });

    std::vector<std::string> prompts;
    runner.setCredentialProvider([&](const std::string& title) {
        prompts.push_back(title);
        return std::optional<std::pair<std::string, std::string>>({ "alice", "s3cret" });
    });
    auto command = std::make_unique<TestCommand>(std::vector<std::string> { "fetch", "origin" }, 1, "Fetch");
    auto executions = command->executions;
    auto id = run(std::move(command), repo);
    ASSERT_TRUE(runUntil([&] { return finishedTask(id); }));

    EXPECT_EQ(task(id).status, TaskStatus::succeeded) << lastMessage(id);
    EXPECT_EQ(prompts, std::vector<std::string> { "Fetch" });
    EXPECT_EQ(*executions, 2);
    // Lower bounds, because one fetch may send several requests.
    EXPECT_GE(server.unauthorizedRequests(), 1);
    EXPECT_GE(server.servedRequests(), 1);
    // The remote branch now points at the pushed commit, so the second execution really fetched
    // and did not merely exit with 0.
    EXPECT_EQ(sandbox.revParse(repo, "refs/remotes/origin/main"), pushed);
    // The same task ran again: one task, one announcement, the callbacks once.
    EXPECT_EQ(registry.tasks().size(), 1u);
    EXPECT_EQ(events.list, (std::vector<std::string> { "taskFinished:1", "success", "finished:succeeded" }));
}

// Destroys a runner while its git is running: the process must still be cleaned up, but no
// callback and no registry change may follow.
TEST_F(GitRepoCommandRunnerTest, AnAbandonedOperationChangesNothingWhenItEnds)
{
    // The fake git reports progress only when the test says so, through a FIFO.
    auto git = useFakeGit("here=$(dirname \"$0\")\n"
                          "echo $$ > \"$here/pid\"\n"
                          "read go < \"$here/go\"\n"
                          "printf 'Receiving objects:  50%% (1/2)\\n' >&2\n"
                          "exec sleep 300\n");
    // Must exist before the command starts, since the script opens it for reading and blocks there
    // until the test writes.
    ASSERT_EQ(::mkfifo((git.parent_path() / "go").c_str(), 0600), 0);
    // A runner of its own, so it can be destroyed while the fixture's registry, queue and pool
    // live on.
    auto owner = std::make_unique<GitRepoCommandRunner>([this] { return pool.nextExecutor(); }, uiExecutor, &store,
                                                        &registry);
    auto id = owner->run(std::make_unique<TestCommand>(std::vector<std::string> { "fetch" }, 1, "Fetch"), repo,
                         events.success(), events.finished(), false);
    // The script writes its pid just before it waits on the FIFO, so git is known to have started
    // and not yet reported progress.
    ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(git.parent_path() / "pid"); }));
    // Taken before the owner goes away: the first post after it is the progress, the second the
    // end of the operation.
    std::size_t postedBefore = ui.posted();
    owner.reset();

    // Progress arrives after the owner is gone, then the operation is cancelled and
    // still ends (its git must not be left behind); neither changes anything.
    std::ofstream(git.parent_path() / "go") << "go\n";
    ASSERT_TRUE(runUntil([&] { return ui.posted() >= postedBefore + 1; }));
    // The task's cancel function still works although the runner that registered it is gone.
    task(id).cancel();
    ASSERT_TRUE(runUntil([&] { return ui.posted() >= postedBefore + 2; }));
    // Gives work that is already posted a turn, so an unwanted callback or update would show in
    // the checks below.
    ui.runFor(0ms);
    std::ifstream pidFile(git.parent_path() / "pid");
    pid_t gitPid = 0;
    pidFile >> gitPid;
    EXPECT_TRUE(processEnds(gitPid));
    EXPECT_TRUE(events.list.empty());
    // Nobody updates the task any more, so it stays listed as running although its git has ended.
    EXPECT_TRUE(registry.isRunning(id));
    EXPECT_FALSE(task(id).progress);
    // Removed by hand, or the fixture's destructor would wait its full 30 seconds for a task that
    // never leaves the running state.
    registry.removeTask(id);
}

// A stress run over commands that succeed, fail, hang, die by signal or ignore termination, many
// of them cancelled at scattered moments.
TEST_F(GitRepoCommandRunnerTest, HundredsOfCommandsWithCancelsAndDyingGitsAllEnd)
{
    // Each command picks the fake git's behaviour with its last argument.
    auto git = useFakeGit("echo $$ >> \"$(dirname \"$0\")/pids\"\n"
                          "case \"$3\" in\n"
                          "ok) echo done ;;\n"
                          "fail) echo 'fatal: refused' >&2; exit 1 ;;\n"
                          "hang) echo started; exec sleep 300 ;;\n"
                          "selfkill) kill -KILL $$ ;;\n"
                          "orphan) sleep 300 & kill -KILL $$ ;;\n"
                          "stubborn) trap '' TERM; echo started; while :; do sleep 1; done ;;\n"
                          "esac\n");
    // The arguments are -C, the repository and the mode, so the script finds the mode in $3.
    // "orphan" leaves a sleep that inherits git's output streams, so waiting for them to close
    // would take 300 seconds. "stubborn" ignores SIGTERM and ends only by a signal it cannot
    // ignore. Ten entries over 200 commands give 20 rounds of the list, with 60 commands that must
    // be cancelled to end.
    const std::string modes[] = { "ok", "fail", "hang", "selfkill", "orphan", "ok", "fail", "hang", "selfkill", "stubborn" };
    constexpr int commandCount = 200; // three descriptors each while they run: well under a limit of 1024
    constexpr int cancelRounds = 40;

    std::mt19937 random(28); // fixed: the same interleaving of starts and cancels on every run
    std::vector<std::uint64_t> ids;
    std::vector<std::filesystem::path> repositories;
    std::map<int, std::vector<std::uint64_t>> cancelsByRound;
    for (int i = 0; i < commandCount; ++i) {
        const std::string& mode = modes[i % std::size(modes)];
        // A separate path per command, so none is refused because its repository is busy. The
        // directories need not exist, as the fake git never enters them.
        repositories.push_back(sandbox.path("repo" + std::to_string(i)));
        ids.push_back(run(std::make_unique<TestCommand>(std::vector<std::string> { mode }), repositories.back()));
        // Hanging gits end only when cancelled; a third of the others is cancelled at some moment too.
        if (mode == "hang" || mode == "stubborn" || random() % 3 == 0)
            cancelsByRound[static_cast<int>(random() % cancelRounds)].push_back(ids.back());
    }
    // Forty rounds of 5 ms spread the cancels over roughly 200 ms, while commands are still
    // starting, running and ending.
    for (int round = 0; round < cancelRounds; ++round) {
        for (auto id : cancelsByRound[round])
            if (registry.isRunning(id) && task(id).cancel)
                task(id).cancel();
        ui.runFor(5ms);
    }
    ASSERT_TRUE(runUntil([&] { return !anyRunning(); }, 60s)) << "a command never ended";

    // Every repository is free again, and no git is left running or unreaped.
    for (const auto& repository : repositories)
        EXPECT_TRUE(registry.canStart(3, repository)) << repository;
    std::ifstream pids(git.parent_path() / "pids");
    int started = 0;
    for (pid_t pid; pids >> pid; ++started)
        EXPECT_TRUE(processEnds(pid)) << pid;
    EXPECT_LE(started, commandCount); // a git cancelled before it started writes nothing
    // Cancels may stop some gits before they write a pid, but more than 100 of the 200 must have
    // started for the run to mean anything.
    EXPECT_GT(started, commandCount / 2);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    siginfo_t info {};
    // WNOWAIT looks without reaping, so the check cannot clean up what it is meant to find. The
    // call returns 0 both while a child still runs and when an exited one is waiting to be reaped;
    // it fails with ECHILD once the process has no children left.
    while (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(errno, ECHILD) << "a child is left unreaped";
}
