#include "foundation/crashReporter.h"

#include "common/threadPool.h"
#include "foundation/childProcess.h"
#include "foundation/settingsStore.h"
#include "glimra/common/logging.h"
#include "tests/support/gitSandbox.h"

#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

using vantor::crash::CrashReporter;

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer's own handlers would take the crashes this program makes on
// purpose; the crash handler under test takes them instead. TSAN_OPTIONS still add to this.
extern "C" const char* __tsan_default_options() { return "handle_segv=0 handle_sigbus=0"; }
#endif

namespace {

volatile int g_depth = 1; // keeps the compiler from proving the recursion endless

__attribute__((noinline)) int overflowTheStack(volatile char* caller)
{
    volatile char frame[4096];
    frame[0] = caller ? caller[0] : 0;
    if (g_depth == 0)
        return frame[0];
    return overflowTheStack(frame) + frame[1];
}

void dereferenceNull()
{
    volatile int* nothing = nullptr;
    *nothing = 1;
}

/** The kernel's id of this process's thread called `name`, once that thread runs; ends the process when none comes. */
pid_t threadNamed(const std::string& name)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string line;
            if (std::getline(comm, line) && line == name)
                return static_cast<pid_t>(std::stoi(task.path().filename().string()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::exit(5); // no such thread: the case fails as a plain exit, not as a crash
}

/**
 * Makes the thread called `name` overflow its own stack, whatever it is busy
 * with: a signal whose handler recurses without end runs on that thread.
 */
void overflowOnThread(const std::string& name)
{
    struct sigaction action {};
    action.sa_handler = [](int) {
        // A thread overflows with SIGSEGV open; a sanitizer may run this handler with every signal blocked.
        sigset_t segv;
        sigemptyset(&segv);
        sigaddset(&segv, SIGSEGV);
        ::pthread_sigmask(SIG_UNBLOCK, &segv, nullptr);
        overflowTheStack(nullptr);
    };
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, nullptr); // no SA_ONSTACK: the handler runs on the thread's own stack
    const pid_t thread = threadNamed(name);
    // Ended by the crash. The signal goes again until then: the thread
    // sanitizer defers a signal to a thread until it leaves what it waits in,
    // and one to a thread waiting on a condition was seen never to arrive.
    for (;;) {
        ::syscall(SYS_tgkill, ::getpid(), thread, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

std::vector<std::filesystem::path> reportsIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> reports;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        reports.push_back(entry.path());
    return reports;
}

std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(CrashReport, EveryKindOfCrashLeavesOneReport)
{
    vantor::testing::GitSandbox sandbox; // private folder, removed (and the environment restored) at the end
    static std::filesystem::path root; // static: the crash cases reach it without a capture
    root = sandbox.root();
    auto database = sandbox.path("crashes");
    auto log = sandbox.path("vantor.log");
    std::ofstream(log) << "earlier run\n";
    CrashReporter::Config config {database, "", false,
                                  {{"product", "vantor"}, {"version", "0.1"}, {"gitHash", "abc1234"}, {"channel", "stable"}},
                                  {log, sandbox.path("missing.txt")}};

    // Each crash runs in a forked child that builds its own reporter first, as main does.
    auto crashWith = [&](void (*crash)()) {
        auto reporter = CrashReporter::create(config);
        if (!reporter)
            std::exit(3);
        crash();
        std::exit(4); // not reached
    };
    // `thread`: the name the report gives the crashed thread; null where it is incidental.
    struct Case { const char* what; void (*crash)(); int signal; const char* thread = nullptr; };
    const Case cases[] = {
        {"null pointer", dereferenceNull, SIGSEGV},
        {"stack overflow", [] { overflowTheStack(nullptr); }, SIGSEGV}, // needs the alternate stack
        {"abort", [] { std::abort(); }, SIGABRT},
        {"uncaught exception", [] { std::thread([] { throw std::runtime_error("escaped"); }).join(); }, SIGABRT},
        {"crash on another thread", [] { std::thread(dereferenceNull).join(); }, SIGSEGV},
        {"stack overflow on a worker of the pool",
         [] {
             vantor::ThreadPool pool(2);
             boost::asio::post(pool.nextExecutor(), [] { overflowTheStack(nullptr); });
             std::this_thread::sleep_for(std::chrono::hours(1)); // ended by the crash
         },
         SIGSEGV},
        // Every kind of thread the program starts has an alternate stack for the crash handler.
        {"stack overflow on the settings database thread",
         [] {
             vantor::SettingsStore settings(root / "data" / "vantor.db");
             overflowOnThread("settings db");
         },
         SIGSEGV, "settings db"},
        {"stack overflow on the log backend",
         [] {
             glimra::setupLogging({"file", "info", (root / "overflow.log").string()});
             overflowOnThread("LogBackend");
         },
         SIGSEGV, "LogBackend"},
        {"stack overflow on the log flusher",
         [] {
             glimra::setupLogging({"file", "info", (root / "overflow.log").string()});
             overflowOnThread("LogFlusher");
         },
         SIGSEGV, "LogFlusher"},
        {"stack overflow on the child reaper",
         [] {
             (void)vantor::spawnDetached({"true"});
             overflowOnThread("child reaper");
         },
         SIGSEGV, "child reaper"},
        {"stack overflow on a worker of the pool, wherever it waits",
         [] {
             vantor::ThreadPool pool(2);
             overflowOnThread("worker 1");
         },
         SIGSEGV, "worker 1"},
    };
    std::vector<std::filesystem::path> earlier;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(crashWith(c.crash), ::testing::KilledBySignal(c.signal), "");
        auto reports = reportsIn(database / "pending");
        ASSERT_EQ(reports.size(), earlier.size() + 1) << "no half-written or extra files either";
        if (c.thread) {
            std::erase_if(reports, [&](const auto& report) { return std::ranges::count(earlier, report) > 0; });
            ASSERT_EQ(reports.size(), 1u);
            const std::regex threadLine("\nthread: [0-9]+ \\(" + std::string(c.thread) + "\\)\n");
            EXPECT_TRUE(std::regex_search(readText(reports.front()), threadLine)) << readText(reports.front());
        }
        earlier = reportsIn(database / "pending");
    }

    for (const auto& report : reportsIn(database / "pending")) {
        EXPECT_EQ(report.extension(), ".crash");
        std::string text = readText(report);
        EXPECT_TRUE(text.find("signal: 11 (SIGSEGV)") != std::string::npos ||
                    text.find("signal: 6 (SIGABRT)") != std::string::npos)
            << text;
        EXPECT_NE(text.find("gitHash: abc1234\n"), std::string::npos);
        EXPECT_NE(text.find("product: vantor\n"), std::string::npos);
        EXPECT_NE(text.find("attachment: " + log.string() + "\n"), std::string::npos);
        EXPECT_EQ(text.find("missing.txt"), std::string::npos) << "only files that exist are attached";
        auto backtrace = text.find("backtrace:\n");
        ASSERT_NE(backtrace, std::string::npos);
        EXPECT_GT(text.size(), backtrace + 40) << "the backtrace has frames";
    }
}
