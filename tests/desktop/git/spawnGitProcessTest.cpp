#include "desktop/git/gitProcessRunner.h"

#include "foundation/settingsStore.h"
#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/scopedWorkingFolder.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using namespace vantor::desktop;
using namespace vantor::testing;
namespace asio = boost::asio;

namespace {

class SpawnGitProcess : public GitTest {
protected:
    /** A fake git that records its arguments and its exact environment next to itself. */
    std::filesystem::path recordingGit(const std::string& rest = "")
    {
        return writeScript(sandbox.path("fake"), "git",
                           "here=$(dirname \"$0\")\n"
                           "printf '%s\\0' \"$@\" > \"$here/args\"\n"
                           "cat /proc/$$/environ > \"$here/environ\"\n"
                               + rest);
    }

    std::vector<std::string> recordedArgs() { return readNulSeparated(sandbox.path("fake") / "args"); }
    std::vector<std::string> recordedEnvironment() { return readNulSeparated(sandbox.path("fake") / "environ"); }

    Completion<int> spawn(const std::filesystem::path& git, std::vector<std::string> args,
                          std::vector<std::string> extraEnv = {}, std::string url = {}, std::string userName = {},
                          std::string password = {}, asio::cancellation_signal* cancel = nullptr)
    {
        return runToEnd(io,
                        spawnGitProcess(git, std::move(args), pid, [this](std::string line) { lines.push_back(std::move(line)); },
                                        GitCredentials { std::move(url), std::move(userName), std::move(password) },
                                        std::move(extraEnv)),
                        cancel);
    }

    asio::io_context io;
    GitProcessIdHolder pid = std::make_shared<std::atomic<pid_t>>(0);
    std::vector<std::string> lines;
    ScopedEnvironment environment;
};

bool contains(const std::vector<std::string>& entries, std::string_view entry)
{
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

bool anyStartsWith(const std::vector<std::string>& entries, std::string_view prefix)
{
    return std::any_of(entries.begin(), entries.end(), [prefix](const std::string& e) { return e.starts_with(prefix); });
}

} // namespace

TEST_F(SpawnGitProcess, GivesGitAControlledEnvironment)
{
    environment.set("GIT_ASKPASS", "/usr/bin/inherited-askpass");
    environment.set("GIT_EDITOR", "vim");
    environment.set("git_editor", "lower case is another name");
    environment.set("GIT_TERMINAL_PROMPT", "1");
    environment.set("GIT_DIR", "/somewhere/else/.git");
    environment.set("GIT_WORK_TREE", "/somewhere/else");
    environment.set("GIT_INDEX_FILE", "/somewhere/else/index");
    environment.set("GIT_OBJECT_DIRECTORY", "/o");
    environment.set("GIT_COMMON_DIR", "/c");
    environment.set("GIT_NAMESPACE", "ns");
    environment.set("LC_ALL", "de_DE.UTF-8");
    environment.set("VANTOR_GIT_PASSWORD", "leaked");
    environment.set("VANTOR_TEST_KEPT", "kept");
    environment.set("EXTRA_NAMEX", "removed by a bare extra name");
    auto git = recordingGit();

    auto result = spawn(git, { "-C", "/repo", "status" },
                        { "GIT_SEQUENCE_EDITOR=my-editor", "EXTRA_NAME", "GIT_TERMINAL_PROMPT=2" });
    ASSERT_TRUE(result.value) << "spawn failed";
    EXPECT_EQ(*result.value, 0);

    auto env = recordedEnvironment();
    for (std::string_view gone : { "GIT_ASKPASS=", "GIT_DIR=", "GIT_WORK_TREE=", "GIT_INDEX_FILE=", "GIT_OBJECT_DIRECTORY=",
                                   "GIT_COMMON_DIR=", "GIT_NAMESPACE=", "VANTOR_GIT_USERNAME=", "VANTOR_GIT_PASSWORD=",
                                   "EXTRA_NAMEX=" })
        EXPECT_FALSE(anyStartsWith(env, gone)) << gone;
    EXPECT_TRUE(contains(env, "git_editor=lower case is another name"));
    EXPECT_TRUE(contains(env, "VANTOR_TEST_KEPT=kept"));
    EXPECT_TRUE(contains(env, "GIT_EDITOR=true"));
    EXPECT_TRUE(contains(env, "LC_ALL=C"));
    EXPECT_FALSE(contains(env, "GIT_SEQUENCE_EDITOR=true"));
    EXPECT_FALSE(contains(env, "GIT_TERMINAL_PROMPT=0"));
    EXPECT_EQ(std::count_if(env.begin(), env.end(), [](const auto& e) { return e.starts_with("LC_ALL="); }), 1);
    // The extra entries replace their names and stand last, in their order.
    ASSERT_GE(env.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(env.end() - 3, env.end()),
              (std::vector<std::string> { "GIT_SEQUENCE_EDITOR=my-editor", "EXTRA_NAME", "GIT_TERMINAL_PROMPT=2" }));
    EXPECT_EQ(recordedArgs(), (std::vector<std::string> { "-C", "/repo", "status" }));
}

TEST_F(SpawnGitProcess, CredentialsReachOnlyTheAskpassHelperThroughAPrivateFile)
{
    auto git = recordingGit("echo \"channel $(stat -c %a \"$(dirname \"$VANTOR_ASKPASS_CHANNEL\")\") "
                            "$(stat -c %a \"$VANTOR_ASKPASS_CHANNEL\")\"\n"
                            "\"$GIT_ASKPASS\" \"Username for 'https://host': \"\n"
                            "\"$GIT_ASKPASS\" \"Password for 'https://alice@host': \"\n"
                            "\"$GIT_ASKPASS\" \"Password for 'https://alice@elsewhere': \" || echo \"refused $?\"\n");
    auto result = spawn(git, { "-C", "/repo", "push", "https://host/repo.git" }, {}, "https://host/repo.git",
                        "alice", "s3cret word");
    ASSERT_TRUE(result.value);

    // git reads what the helper prints; another server gets nothing at all (the helper's
    // refusal goes to standard error, which reaches us on its own pipe).
    auto refusals = std::erase_if(lines, [](const std::string& line) { return line.starts_with("vantor-askpass: "); });
    EXPECT_EQ(refusals, 1u);
    EXPECT_EQ(lines, (std::vector<std::string> { "channel 700 600", "alice", "s3cret word", "refused 1" }));
    for (const auto& arg : recordedArgs())
        EXPECT_EQ(arg.find("s3cret"), std::string::npos) << arg;
    // Hooks, filters and remote helpers inherit git's environment: no secret there.
    auto env = recordedEnvironment();
    for (const auto& entry : env)
        EXPECT_EQ(entry.find("s3cret"), std::string::npos) << entry;
    EXPECT_TRUE(anyStartsWith(env, "GIT_ASKPASS=/"));
    auto channel = std::find_if(env.begin(), env.end(), [](const auto& e) { return e.starts_with("VANTOR_ASKPASS_CHANNEL="); });
    ASSERT_NE(channel, env.end());
    std::filesystem::path file = channel->substr(channel->find('=') + 1);
    EXPECT_FALSE(std::filesystem::exists(file.parent_path())) << "the private folder outlives git";
}

TEST_F(SpawnGitProcess, WithoutCredentialsGitGetsNoAskpassHelper)
{
    environment.set("VANTOR_ASKPASS_CHANNEL", sandbox.path("planted").string());
    auto git = recordingGit();
    auto result = spawn(git, { "-C", "/repo", "fetch" });
    ASSERT_TRUE(result.value);
    auto env = recordedEnvironment();
    EXPECT_FALSE(anyStartsWith(env, "GIT_ASKPASS="));
    EXPECT_FALSE(anyStartsWith(env, "VANTOR_ASKPASS_CHANNEL="));
}

TEST_F(SpawnGitProcess, DeliversLinesOfBothStreamsAndTheExitCode)
{
    auto git = writeScript(sandbox.path("fake"), "git",
                           "printf 'out one\\r\\nout two\\n\\n'\n"
                           "printf 'Receiving:  50%%\\rReceiving: 100%%\\n' >&2\n"
                           "printf 'no newline at the end'\n"
                           "exit 3\n");
    auto result = spawn(git, {});
    ASSERT_TRUE(result.value);
    EXPECT_EQ(*result.value, 3);
    std::sort(lines.begin(), lines.end()); // the two pipes interleave as they are read
    EXPECT_EQ(lines, (std::vector<std::string> { "Receiving:  50%", "Receiving: 100%", "no newline at the end",
                                                 "out one", "out two" }));
    EXPECT_EQ(pid->load(), 0);
}

// A command that tells git's messages from its output gets them apart.
TEST_F(SpawnGitProcess, DeliversTheLinesOfStandardErrorApartWhenAsked)
{
    auto git = writeScript(sandbox.path("fake"), "git",
                           "printf 'out one\\nout two\\n'\n"
                           "printf 'err one\\nerr two\\n' >&2\n"
                           "exit 1\n");
    std::vector<std::string> errorLines;
    auto result = runToEnd(io, spawnGitProcess(git, {}, pid, [this](std::string line) { lines.push_back(std::move(line)); },
                                               {}, {}, {}, [&](ErrorLine line) { errorLines.push_back(std::move(line.text)); }));
    ASSERT_TRUE(result.value);
    EXPECT_EQ(*result.value, 1);
    EXPECT_EQ(lines, (std::vector<std::string> { "out one", "out two" }));
    EXPECT_EQ(errorLines, (std::vector<std::string> { "err one", "err two" }));
}

// git reads the standard input it is given, all of it, from a file written
// before it starts: a git that reads none of it neither waits nor makes us wait.
TEST_F(SpawnGitProcess, GitReadsTheStandardInputGiven)
{
    const std::string large(4 << 20, 'x'); // far more than a pipe holds
    struct Case {
        const char* what;
        std::string script;
        std::string input;
        std::string line;
    };
    const Case cases[] = {
        { "read whole", "wc -c\n", large, std::to_string(large.size()) },
        { "not read at all", "echo done\n", large, "done" },
        { "none given: /dev/null", "wc -c\n", "", "0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        auto git = writeScript(sandbox.path("fake"), "git", c.script);
        auto result = runToEnd(io, spawnGitProcess(git, {}, pid, [this](std::string line) { lines.push_back(std::move(line)); },
                                                   {}, {}, c.input));
        ASSERT_TRUE(result.value);
        EXPECT_EQ(*result.value, 0);
        EXPECT_EQ(lines, std::vector<std::string> { c.line });
    }
}

TEST_F(SpawnGitProcess, ASignalledGitReportsOneHundredTwentyEightPlusTheSignal)
{
    auto git = writeScript(sandbox.path("fake"), "git", "kill -KILL $$\n");
    auto result = spawn(git, {});
    ASSERT_TRUE(result.value);
    EXPECT_EQ(*result.value, 128 + SIGKILL);
}

TEST_F(SpawnGitProcess, AMissingExecutableFailsWithoutALine)
{
    auto result = spawn(sandbox.path("no-such-git"), { "--version" });
    ASSERT_TRUE(result.error);
    try {
        std::rethrow_exception(result.error);
    } catch (const boost::system::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(pid->load(), 0);
}

TEST_F(SpawnGitProcess, CancellingEndsGitAndEverythingItStarted)
{
    // The fake git starts a grandchild that would keep the pipes open, then waits.
    auto git = writeScript(sandbox.path("fake"), "git",
                           "sleep 300 &\n"
                           "echo \"started $!\"\n"
                           "wait\n");
    asio::cancellation_signal cancel;
    pid_t gitPid = 0;
    pid_t grandchild = 0;
    auto task = spawnGitProcess(git, {}, pid,
                                [&](std::string line) {
                                    gitPid = pid->load();
                                    grandchild = std::stoi(line.substr(8));
                                    asio::post(io, [&] { cancel.emit(asio::cancellation_type::terminal); });
                                },
                                {}, {});
    auto result = runToEnd(io, std::move(task), &cancel);

    ASSERT_TRUE(result.error);
    try {
        std::rethrow_exception(result.error);
    } catch (const boost::system::system_error& error) {
        EXPECT_EQ(error.code(), asio::error::operation_aborted);
    }
    ASSERT_GT(gitPid, 0);
    EXPECT_TRUE(processEnds(gitPid, std::chrono::milliseconds(0))); // reaped before the spawn returned
    EXPECT_TRUE(processEnds(grandchild));
    EXPECT_EQ(pid->load(), 0);
}

TEST_F(SpawnGitProcess, AGitThatIgnoresSigtermIsKilled)
{
    auto git = writeScript(sandbox.path("fake"), "git",
                           "trap '' TERM\n"
                           "echo started\n"
                           "while :; do sleep 1; done\n");
    asio::cancellation_signal cancel;
    pid_t gitPid = 0;
    auto task = spawnGitProcess(git, {}, pid,
                                [&](std::string) {
                                    gitPid = pid->load();
                                    asio::post(io, [&] { cancel.emit(asio::cancellation_type::terminal); });
                                },
                                {}, {});
    auto result = runToEnd(io, std::move(task), &cancel);
    EXPECT_TRUE(result.error);
    ASSERT_GT(gitPid, 0);
    EXPECT_TRUE(processEnds(gitPid, std::chrono::milliseconds(0)));
}

TEST_F(SpawnGitProcess, AFailingLineHandlerEndsGitAndPropagates)
{
    auto git = writeScript(sandbox.path("fake"), "git", "echo first\nexec sleep 300\n");
    pid_t gitPid = 0;
    auto task = spawnGitProcess(git, {}, pid,
                                [&](std::string) {
                                    gitPid = pid->load();
                                    throw std::runtime_error("handler failed");
                                },
                                {}, {});
    auto result = runToEnd(io, std::move(task));
    ASSERT_TRUE(result.error);
    EXPECT_THROW(std::rethrow_exception(result.error), std::runtime_error);
    EXPECT_TRUE(processEnds(gitPid, std::chrono::milliseconds(0)));
}

TEST_F(SpawnGitProcess, WhatGitLeavesHoldingThePipesIsEndedWithIt)
{
    // Like an ssh control master or a helper: it outlives git with git's output pipes open.
    struct Case {
        const char* name;
        const char* end;
        int exitCode;
    };
    const Case cases[] = {
        { "git exits", "exit 5\n", 5 },
        { "git is killed", "kill -KILL $$\n", 128 + SIGKILL },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        auto git = writeScript(sandbox.path("fake"), "git",
                               std::string("sleep 300 &\n"
                                           "echo \"grandchild $!\"\n")
                                   + c.end);
        auto result = spawn(git, {});
        ASSERT_TRUE(result.value);
        EXPECT_EQ(*result.value, c.exitCode);
        ASSERT_EQ(lines.size(), 1u);
        pid_t grandchild = std::stoi(lines[0].substr(11));
        EXPECT_TRUE(processEnds(grandchild));
        ::kill(grandchild, SIGKILL);
    }
}

TEST_F(SpawnGitProcess, RunsRealGit)
{
    auto git = findGitExecutable(nullptr);
    ASSERT_FALSE(git.empty());
    auto repo = sandbox.makeRepo("repo");

    auto version = spawn(git, { "-C", repo.string(), "--version" });
    ASSERT_TRUE(version.value);
    EXPECT_EQ(*version.value, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("git version "));

    // LC_ALL=C keeps git's messages in the English our parsers read.
    environment.set("LANG", "de_DE.UTF-8");
    environment.set("LANGUAGE", "de");
    lines.clear();
    auto failed = spawn(git, { "-C", repo.string(), "rev-parse", "--verify", "no-such-ref" });
    ASSERT_TRUE(failed.value);
    EXPECT_EQ(*failed.value, 128);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "fatal: Needed a single revision");
}

// However much a hook writes on git's error output, git runs until it ends,
// as in a terminal: a pre-commit hook that writes 6 MiB of warnings and passes
// lets the commit be made, and one that writes 10 MB and then fails ends the
// commit as it does, its reason the last line handed on. Each line reaches the
// handler; none is kept by the run.
TEST_F(SpawnGitProcess, AHookWritingMuchOnGitsErrorOutputEndsAsGitEnds)
{
    auto git = findGitExecutable(nullptr);
    ASSERT_FALSE(git.empty());
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    struct Case {
        const char* what;
        std::uint64_t bytes;
        std::string last;
        int exitCode;
    };
    const Case cases[] = {
        { "10 MB, then failing", 10'000'000, "lint: a.txt:1: tab in indentation; commit refused", 1 },
        { "6 MiB, then passing", 6 * mebibyte, "lint: 3 warnings, no errors", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string head = sandbox.headId(repo);
        sandbox.writeFile(repo, "a.txt", std::string(c.what) + "\n");
        sandbox.git(repo, { "add", "a.txt" });
        writeWarningPreCommitHook(repo / ".git" / "hooks", "lint: checking 1 file", c.bytes, c.last, c.exitCode);
        std::uint64_t handed = 0;
        std::string first;
        std::string last;
        auto onLine = [&](std::string line) {
            handed += line.size() + 1;
            if (first.empty())
                first = line;
            last = std::move(line);
        };
        const int exitCode = runSyncWithin(
            spawnGitProcess(git, { "-C", repo.string(), "commit", "-q", "-m", c.what }, pid, onLine, {}, {}),
            std::chrono::minutes(4));
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(first, "lint: checking 1 file");
        EXPECT_EQ(last, c.last);
        EXPECT_GT(handed, c.bytes - mebibyte / 10) << "every line reaches the handler";
        EXPECT_EQ(sandbox.headId(repo) != head, c.exitCode == 0);
        EXPECT_FALSE(std::filesystem::exists(repo / ".git" / "index.lock"));
        EXPECT_EQ(pid->load(), 0);
    }
}

// A hook that writes without end holds git's commit as it would in a terminal,
// until the run is cancelled: git and the hook are ended, SIGTERM first, so
// that git removes its index.lock.
TEST_F(SpawnGitProcess, AHookWritingWithoutEndRunsUntilTheRunIsCancelled)
{
    auto git = findGitExecutable(nullptr);
    ASSERT_FALSE(git.empty());
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    const std::string head = sandbox.headId(repo);
    sandbox.writeFile(repo, "a.txt", "changed\n");
    sandbox.git(repo, { "add", "a.txt" });
    const auto pidFile = sandbox.path("hook.pid");
    const auto passed = sandbox.path("passed");
    writeEndlessPreCommitHook(repo / ".git" / "hooks", 6 * mebibyte, pidFile, passed);

    asio::cancellation_signal cancel;
    Completion<int> completion;
    asio::co_spawn(io, spawnGitProcess(git, { "-C", repo.string(), "commit", "-m", "never made" }, pid, {}, {}, {}),
                   asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr error, int code) {
                       completion.done = true;
                       completion.error = error;
                       completion.value = code;
                   }));
    // The hook writes 6 MiB only as fast as the run reads them: then it goes on for ever.
    while (!completion.done && !std::filesystem::exists(passed))
        io.run_one();
    ASSERT_FALSE(completion.done) << "the commit ended while its hook still wrote";
    EXPECT_NE(pid->load(), 0);

    cancel.emit(asio::cancellation_type::terminal);
    while (!completion.done)
        io.run_one();
    ASSERT_TRUE(completion.error);
    const pid_t hook = std::stoi(sandbox.readFile(sandbox.root(), "hook.pid"));
    EXPECT_TRUE(processEnds(hook)) << "the hook still runs";
    EXPECT_FALSE(std::filesystem::exists(repo / ".git" / "index.lock")) << "git was killed unasked";
    EXPECT_EQ(sandbox.headId(repo), head);
    EXPECT_EQ(pid->load(), 0);
}

class FindGitExecutable : public GitTest {
protected:
    std::filesystem::path fakeGit(const std::string& folder) { return writeScript(sandbox.path(folder), "git", "exit 0\n"); }

    /** Stored in this order; the row marked `true` is the one in use. */
    void storeInstallations(const std::vector<std::pair<std::string, bool>>& rows)
    {
        std::vector<vantor::GitInstallation> installations;
        for (const auto& [path, inUse] : rows)
            installations.push_back({ std::nullopt, path, "2.39", inUse });
        store.replaceGitInstallations(installations);
    }

    vantor::SettingsStore store { sandbox.path("data") / "vantor.db" };
    ScopedEnvironment environment;
};

TEST_F(FindGitExecutable, TakesTheInstallationInUseElseTheFirstUsableStoredOne)
{
    auto first = fakeGit("first");
    auto second = fakeGit("second");
    auto notExecutable = sandbox.path("plain") / "git";
    std::ofstream(notExecutable) << "text";
    std::filesystem::create_symlink(second, sandbox.path("link-to-second"));
    const std::string gone = sandbox.path("gone").string();
    const std::string folder = sandbox.path("first").string();

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> stored;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        { "the one in use wins over an earlier one", { { first.string(), false }, { second.string(), true } }, second },
        { "the one in use comes first too", { { first.string(), true }, { second.string(), false } }, first },
        { "none in use: the first of two files", { { first.string(), false }, { second.string(), false } }, first },
        // The one in use cannot run: the others still can, so git keeps working.
        { "in use but gone", { { first.string(), false }, { gone, true }, { second.string(), false } }, first },
        { "in use but a folder", { { folder, true }, { second.string(), false } }, second },
        { "in use but not executable", { { notExecutable.string(), true }, { second.string(), false } }, second },
        { "in use without a path", { { "", true }, { second.string(), false } }, second },
        { "a missing file is passed over", { { gone, false }, { "", false }, { second.string(), false } }, second },
        { "a link to a file is taken", { { first.string(), false }, { sandbox.path("link-to-second").string(), true } },
            sandbox.path("link-to-second") },
    };
    environment.set("PATH", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeInstallations(c.stored);
        EXPECT_EQ(findGitExecutable(&store), c.expected);
    }
}

TEST_F(FindGitExecutable, FallsBackToTheSearchPath)
{
    auto onPath = fakeGit("bin");
    std::filesystem::create_directories(sandbox.path("empty"));
    storeInstallations({ { sandbox.path("gone").string(), true } });

    // Relative and empty entries would mean the current folder: never searched.
    vantor::testing::ScopedWorkingFolder inBin(sandbox.path("bin"));
    environment.set("PATH", ":.:bin:" + sandbox.path("empty").string() + ":" + sandbox.path("bin").string());
    EXPECT_EQ(findGitExecutable(&store), onPath);
    EXPECT_EQ(findGitExecutable(nullptr), onPath);

    environment.set("PATH", sandbox.path("empty").string());
    EXPECT_EQ(findGitExecutable(&store), std::filesystem::path());
}

TEST(MaskUrlCredentials, HidesTheUserInformationOfUrls)
{
    struct Case {
        std::string_view text, masked;
    };
    const Case cases[] = {
        { "-C /repo push https://alice:s3cret@host/repo.git main", "-C /repo push https://***@host/repo.git main" },
        { "clone https://token@github.com/o/r", "clone https://***@github.com/o/r" },
        { "fatal: unable to access 'http://u:p@h:8080/r/': 401", "fatal: unable to access 'http://***@h:8080/r/': 401" },
        { "a https://x:y@h b ssh://git@h2/p", "a https://***@h b ssh://***@h2/p" },
        { "https://host/path@with-at", "https://host/path@with-at" }, // an @ in the path is not user information
        // A typed password may hold what ends a URL's host elsewhere: all of it is masked.
        { "clone https://user:pa#ss@host/r.git", "clone https://***@host/r.git" },
        { "clone https://user:pa?ss@host/r.git", "clone https://***@host/r.git" },
        { "clone 'https://user:pa\"ss@host/r.git'", "clone 'https://***@host/r.git'" },
        { "fetch https://u:p'q@r#s@host", "fetch https://***@host" },
        { "Password for 'https://ann@host:8443': ", "Password for 'https://***@host:8443': " },
        { "git@github.com:o/r.git", "git@github.com:o/r.git" },       // scp-like: no password possible
        { "no url here", "no url here" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskUrlCredentials(c.text), c.masked);
}
