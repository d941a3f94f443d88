#include "glimra/common/capturedOutput.h"

#include "tests/support/gitSandbox.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

/**
 * A program that prints its answer, starts a child that keeps stdout open for
 * ten minutes (its pid written to a file), waits until that child runs and exits 3.
 */
class ProgramLeavingAChildBehind : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (const pid_t child = leftChild(); child > 0 && !vantor::testing::processEnds(child, 0ms))
            ::kill(child, SIGKILL); // the test failed before it ended
    }

    std::vector<std::string> argv() const
    {
        const std::string script = "echo answer\n"
                                   "sh -c 'echo $$ > \"$0\"; exec sleep 600' \"$1\" &\n"
                                   "while [ ! -s \"$1\" ]; do sleep 0.01; done\n"
                                   "exit 3\n";
        return { "sh", "-c", script, "sh", m_sandbox.path("child.pid").string() };
    }

    pid_t leftChild() const
    {
        pid_t pid = -1;
        std::ifstream(m_sandbox.path("child.pid")) >> pid;
        return pid;
    }

    static void expectTheAnswer(const std::expected<glimra::CapturedOutput, std::error_code>& ran)
    {
        ASSERT_TRUE(ran) << ran.error().message();
        ASSERT_TRUE(WIFEXITED(ran->waitStatus));
        EXPECT_EQ(WEXITSTATUS(ran->waitStatus), 3);
        EXPECT_EQ(ran->output, "answer\n");
    }

    vantor::testing::GitSandbox m_sandbox; // a temporary folder, removed afterwards
};

} // namespace

TEST_F(ProgramLeavingAChildBehind, AnswersOnceTheProgramHasExitedAndTheTimeLimitEndsTheChild)
{
    const auto started = std::chrono::steady_clock::now();
    expectTheAnswer(glimra::runCapturingOutput(argv(), 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "answered before the time limit";
    const pid_t child = leftChild();
    ASSERT_GT(child, 0);
    // Its program has long been reported; the time limit still reaches it.
    EXPECT_TRUE(vantor::testing::processEnds(child, 15s));
}

TEST_F(ProgramLeavingAChildBehind, WithoutATimeLimitWhatTheProgramLeftEndsWithTheAnswer)
{
    std::expected<glimra::CapturedOutput, std::error_code> ran;
    std::promise<void> returned;
    std::thread caller([&] {
        ran = glimra::runCapturingOutput(argv());
        returned.set_value();
    });
    const bool answered = returned.get_future().wait_for(30s) == std::future_status::ready;
    if (!answered && leftChild() > 0)
        ::kill(leftChild(), SIGKILL); // lets the call return
    caller.join();
    ASSERT_TRUE(answered) << "still waiting for the left child to close the output";
    expectTheAnswer(ran);
    const pid_t child = leftChild();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(vantor::testing::processEnds(child));
}
