/*
 * Tests a work queue and the guard around a message loop. Work posted directly or through an Asio
 * executor lands in one queue, which runs it in turns until closed. The guard passes on the loop's
 * result, or turns an exception into a return value of 1 and reports it.
 */
#include "app/uiPostQueue.h"

#include "app/messageLoopGuard.h"
#include "common/uiExecutionContext.h"
#include "glimra/common/logging.h"
#include "tests/support/gitSandbox.h"

#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using vantor::UiPostQueue;

TEST(UiPostQueue, RunsInOrderAndDropsWorkAfterClosing)
{
    UiPostQueue queue;
    vantor::UiExecutionContext context([&](std::function<void()> work) { queue.post(std::move(work)); });
    std::vector<int> ran;
    boost::asio::post(context.executor(), [&] {
        ran.push_back(1);
        queue.post([&] { ran.push_back(3); }); // posted while running: waits for the next turn
    });
    queue.post([&] { ran.push_back(2); });
    // An empty function is not counted: the first turn reports 2, for the tasks that push 1 and 2.
    queue.post(nullptr);

    EXPECT_EQ(queue.runPending(), 2u);
    EXPECT_EQ(ran, (std::vector<int> {1, 2}));
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_EQ(ran, (std::vector<int> {1, 2, 3}));

    auto resource = std::make_shared<int>();
    std::weak_ptr<int> watch = resource;
    // After the reset below, this closure holds the last reference, so the weak pointer expires
    // only once the closure is destroyed.
    queue.post([keep = resource] {});
    resource.reset();
    queue.close(); // the loop has ended
    boost::asio::post(context.executor(), [&] { ran.push_back(4); });
    EXPECT_EQ(queue.runPending(), 0u);
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_TRUE(watch.expired()) << "dropped work is destroyed";
}

TEST(MessageLoopGuard, AnEscapingExceptionReachesStderrAndTheLog)
{
    vantor::testing::GitSandbox sandbox;
    auto logFile = sandbox.path("vantor.log");
    glimra::setupLogging({"file", "info", logFile.string()});

    std::ostringstream errors;
    EXPECT_EQ(vantor::runMessageLoopGuarded([] { return 7; }, errors), 7);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(vantor::runMessageLoopGuarded([]() -> int { throw std::runtime_error("widget tree corrupt"); }, errors), 1);
    EXPECT_EQ(errors.str(), "Error: widget tree corrupt\n");
    // Logging ends before the file is read, so the check does not depend on when lines are
    // flushed.
    glimra::shutdownLogging();

    std::ifstream in(logFile);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("[ERROR]: App: the message loop ended with an exception: widget tree corrupt"), std::string::npos)
        << log;
}
