#include "glimra/common/processLauncher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using glimra::LaunchOptions;
using glimra::launchProcess;

namespace {

/** Runs `script` with its stdout on a pipe and returns what it printed; in `environment` where one is given. */
std::string outputOf(const std::string& script, const std::vector<std::string>* environment = nullptr)
{
    int pipeFds[2];
    EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    LaunchOptions options;
    options.searchPath = true;
    options.standardOutput = pipeFds[1];
    options.environment = environment;
    auto pid = launchProcess({ "sh", "-c", script }, options);
    close(pipeFds[1]);
    std::string output;
    char buffer[512];
    for (ssize_t count; (count = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(count));
    close(pipeFds[0]);
    EXPECT_TRUE(pid.has_value());
    if (pid) {
        int status = 0;
        waitpid(*pid, &status, 0);
    }
    return output;
}

// Set as a program sets what only a library of its own reads: before main, and so before any thread.
bool ownVariableSet = false;
[[gnu::constructor]] void setOwnVariableFirst()
{
    ownVariableSet = glimra::setEnvironmentForThisProcess("GLIMRA_TEST_OWN_VARIABLE", "ours");
}

std::size_t threadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace

TEST(ProcessLauncher, TheChildGetsNullInputDefaultSignalsAndNoneOfOurDescriptors)
{
    int leaked = open("/dev/null", O_RDONLY); // no O_CLOEXEC: posix_spawn alone would pass it on
    ASSERT_GE(leaked, 3);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGPIPE, &ignore, &previous);

    std::string output = outputOf("readlink /proc/$$/fd/0; ls /proc/$$/fd; grep SigIgn /proc/$$/status");

    sigaction(SIGPIPE, &previous, nullptr);
    close(leaked);
    EXPECT_EQ(output.substr(0, output.find("SigIgn")), "/dev/null\n0\n1\n2\n");
    auto ignoredAt = output.find("SigIgn:\t");
    ASSERT_NE(ignoredAt, std::string::npos) << output;
    unsigned long long ignored = std::stoull(output.substr(ignoredAt + 8, 16), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE, ignored here, stays ignored in the child";
}

// A variable set for this process alone is ours to read and no child's: not
// in the environment it inherits, nor in one given, which callers copy from ours.
TEST(ProcessLauncher, AVariableSetForThisProcessAloneReachesNoChild)
{
    ASSERT_TRUE(ownVariableSet);
    ASSERT_STREQ(std::getenv("GLIMRA_TEST_OWN_VARIABLE"), "ours");
    const std::string script = "echo \"${GLIMRA_TEST_OWN_VARIABLE-none} ${GLIMRA_TEST_OTHER-none}\"";
    EXPECT_EQ(outputOf(script), "none none\n");
    std::vector<std::string> copied { "GLIMRA_TEST_OTHER=given" };
    for (char** entry = environ; *entry; ++entry)
        copied.emplace_back(*entry);
    EXPECT_EQ(outputOf(script, &copied), "none given\n");
    EXPECT_FALSE(glimra::setEnvironmentForThisProcess("GLIMRA_TEST_OWN_VARIABLE", "again")) << "set already";
    EXPECT_STREQ(std::getenv("GLIMRA_TEST_OWN_VARIABLE"), "ours");
}

TEST(ProcessLauncher, ADetachedChildIsReapedAndItsStatusReported)
{
    std::promise<int> exited;
    LaunchOptions options;
    options.mode = LaunchOptions::Mode::Detached;
    options.searchPath = true;
    options.onExit = [&exited](int waitStatus) { exited.set_value(waitStatus); };
    auto pid = launchProcess({ "sh", "-c", "exit 3" }, options);
    ASSERT_TRUE(pid.has_value());

    int status = exited.get_future().get();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    errno = 0;
    EXPECT_EQ(waitpid(*pid, &status, WNOHANG), -1); // already reaped: nothing left behind
    EXPECT_EQ(errno, ECHILD);
}

TEST(ProcessLauncher, DetachedChildrenShareOneReapingThread)
{
    // The thread sanitizer starts a thread of its own with the process's first
    // other thread: have that happen before counting.
    std::thread([] {}).join();
    const std::size_t before = threadCount();
    std::vector<pid_t> children;
    std::vector<std::future<int>> exits;
    for (int i = 0; i < 12; ++i) {
        auto exited = std::make_shared<std::promise<int>>();
        exits.push_back(exited->get_future());
        LaunchOptions options;
        options.mode = LaunchOptions::Mode::Detached;
        options.searchPath = true;
        options.newSession = true;
        options.onExit = [exited](int waitStatus) { exited->set_value(waitStatus); };
        auto pid = launchProcess({ "sleep", "600" }, options);
        ASSERT_TRUE(pid.has_value());
        children.push_back(*pid);
    }
    EXPECT_LE(threadCount(), before + 1) << "a thread for each program that runs";

    for (std::size_t i = 0; i < children.size(); ++i) {
        kill(-children[i], SIGKILL); // unreaped until its exit is reported, so the number is still its own
        const int status = exits[i].get();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
}

TEST(ProcessLauncher, AProgramThatCannotStartIsAnError)
{
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        bool searchPath;
        int error;
    };
    const Case cases[] = {
        { "no argv at all", {}, false, EINVAL },
        { "an empty program name", { "" }, true, EINVAL },
        { "a missing path", { "/nonexistent/vantor-no-such-program" }, false, ENOENT },
        { "a name on no PATH folder", { "vantor-no-such-program" }, true, ENOENT },
        { "a folder", { "/" }, false, EACCES },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchOptions options;
        options.searchPath = c.searchPath;
        auto pid = launchProcess(c.argv, options);
        ASSERT_FALSE(pid.has_value());
        EXPECT_EQ(pid.error().value(), c.error);
    }
}
