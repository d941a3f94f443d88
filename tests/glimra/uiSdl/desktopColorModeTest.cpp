// The desktop's colour scheme is asked of gsettings at start-up, on the UI
// thread: a stand-in gsettings shows that a hung one holds start-up only for
// its time limit and is reaped afterwards, never left a zombie.

#include "glimra/ui/sdl/desktopColorMode.h"

#include "tests/support/gitSandbox.h"
#include "tests/support/scopedEnvironment.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

using namespace glimra::ui;
using namespace glimra::ui::sdl;
using namespace std::chrono_literals;

namespace {

class DesktopColorMode : public ::testing::Test {
protected:
    DesktopColorMode()
    {
        environment.unset("VANTOR_COLOR_MODE");
        environment.set("PATH", sandbox.path("bin").string() + ":" + std::getenv("PATH"));
    }

    /** A gsettings that runs `body`, having written its pid to pidFile() first. */
    void standIn(const std::string& body)
    {
        vantor::testing::writeScript(sandbox.path("bin"), "gsettings",
                                     "echo $$ > '" + pidFile().string() + "'\n" + body);
    }

    std::filesystem::path pidFile() const { return sandbox.path("gsettings.pid"); }

    pid_t standInPid() const
    {
        pid_t pid = 0;
        std::ifstream(pidFile()) >> pid;
        return pid;
    }

    /** True once `pid` has been reaped: a zombie still answers kill(pid, 0). Waits a generous while. */
    static bool reaped(pid_t pid)
    {
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
            if (::kill(pid, 0) != 0 && errno == ESRCH)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    vantor::testing::GitSandbox sandbox;
    vantor::testing::ScopedEnvironment environment;
};

} // namespace

TEST_F(DesktopColorMode, ReadsTheDesktopsSchemeAndReapsGsettings)
{
    standIn("echo \"'prefer-dark'\"\n");
    EXPECT_EQ(desktopColorMode(), ColorMode::Dark);
    EXPECT_TRUE(reaped(standInPid()));
}

TEST_F(DesktopColorMode, AGsettingsThatNeverEndsHoldsStartUpOnlyForItsLimit)
{
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        // Its output ends at once, its process never: nothing but the limit ends the wait.
        { "output closed", "exec >/dev/null\nexec sleep 600\n" },
        // An answer, but no end: a late answer is no answer.
        { "output open", "echo \"'prefer-dark'\"\nexec sleep 600\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(pidFile());
        standIn(c.body);
        auto asked = std::async(std::launch::async, [] { return desktopColorMode(); });
        // Far beyond the limit of a second: only a wait without a limit runs this long.
        const bool answered = asked.wait_for(30s) == std::future_status::ready;
        const pid_t pid = standInPid();
        if (!answered && pid > 0)
            ::kill(pid, SIGKILL); // lets the stuck call return, so the test can end
        EXPECT_TRUE(answered) << "start-up waited for gsettings past its limit";
        EXPECT_EQ(asked.get(), ColorMode::Light);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(reaped(pid)) << "gsettings was left a zombie or running";
    }
}
