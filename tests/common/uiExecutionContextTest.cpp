/*
 * Checks that work given to a UiExecutionContext's executor goes through the post function the
 * context was built with, and runs when that queue is drained. The test thread plays the UI
 * thread: it posts work or lets a ThreadPool complete some, then calls drain() to run what has
 * queued up. The remaining tests cover executor identity, an empty post function, work dropped
 * unrun, and completions whose owner is gone.
 */
#include "common/uiExecutionContext.h"

#include "common/ifAlive.h"
#include "common/threadPool.h"
#include "tests/support/testQueue.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using vantor::UiExecutionContext;

namespace {

class UiExecutorTest : public ::testing::Test {
protected:
    vantor::testing::TestQueue queue;
    // Members are initialised in this order: ui takes its executor from context, so context has to
    // come before it.
    UiExecutionContext context {[this](std::function<void()> work) { queue.post(std::move(work)); }};
    asio::any_io_executor ui {context.executor()};
};

} // namespace

TEST_F(UiExecutorTest, WorkFromTheUiThreadRunsLaterInOrder)
{
    std::vector<std::string> ran;
    // dispatch() may run work inline where the executor allows it, so it is the stricter probe of
    // the two.
    asio::dispatch(ui, [&] { ran.push_back("dispatched"); });
    asio::post(ui, [&] { ran.push_back("posted"); });
    EXPECT_TRUE(ran.empty()) << "the UI executor must never run work inline";
    EXPECT_EQ(queue.size(), 2u);

    queue.drain();
    EXPECT_EQ(ran, (std::vector<std::string> {"dispatched", "posted"}));
}

TEST_F(UiExecutorTest, ExecutorsCompareByContextAndNameIt)
{
    // Its post function discards work; this context is here to be a different one to compare with.
    UiExecutionContext other {[](std::function<void()>) {}};
    EXPECT_TRUE(context.executor() == context.executor());
    EXPECT_FALSE(context.executor() == other.executor());
    EXPECT_TRUE(ui == asio::any_io_executor(context.executor()));
    EXPECT_EQ(&asio::query(ui, asio::execution::context), static_cast<asio::execution_context*>(&context));
}

TEST(UiExecutionContext, EmptyPostFunctionThrows)
{
    // Building the context with no function is accepted; the exception comes from the first post.
    UiExecutionContext context {nullptr};
    EXPECT_THROW(asio::post(context.executor(), [] {}), std::bad_function_call);
}

TEST_F(UiExecutorTest, DroppedWorkIsDestroyedNotLeaked)
{
    auto resource = std::make_shared<int>(1);
    std::weak_ptr<int> watch = resource;
    // The move leaves the queued handler with the sole strong reference, so watch tells whether
    // the handler still exists.
    asio::post(ui, [keep = std::move(resource)] {});
    EXPECT_FALSE(watch.expired());
    queue.clear(); // as the UI queue does after the loop has ended
    EXPECT_TRUE(watch.expired());
}

TEST_F(UiExecutorTest, BackgroundCompletionsComeBackToTheUiThread)
{
    vantor::ThreadPool pool(2);
    // Needs no lock: the completions append to it from drain(), on the test thread.
    std::vector<std::pair<int, std::thread::id>> results;
    for (int job = 0; job < 2; ++job)
        asio::co_spawn(pool.nextExecutor(), [job]() -> asio::awaitable<int> { co_return job * 10; },
                       asio::bind_executor(ui, [&](std::exception_ptr error, int value) {
                           EXPECT_FALSE(error);
                           results.emplace_back(value, std::this_thread::get_id());
                       }));
    ASSERT_TRUE(queue.waitFor(2));
    queue.drain();
    ASSERT_EQ(results.size(), 2u);
    for (const auto& [value, thread] : results)
        EXPECT_EQ(thread, std::this_thread::get_id());
    // The jobs return 0 and 10 and may finish in either order, so their sum is compared.
    EXPECT_EQ(results[0].first + results[1].first, 10);
}

TEST_F(UiExecutorTest, IfAliveSkipsCompletionsOfDestroyedOwners)
{
    struct Owner {
        // Nothing sets this to false: the owner's destruction releases the pointer, and that alone
        // has to stop the completion.
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
        std::vector<int> seen;
    };
    auto kept = std::make_unique<Owner>();
    auto closed = std::make_unique<Owner>();
    std::vector<int>* closedSeen = &closed->seen;
    // Lives in the test and not in the owner, so it can be read after the owner is gone.
    int closedCalls = 0;

    asio::post(ui, [&, done = vantor::ifAlive(kept->alive, [&](int a, int b) { kept->seen = {a, b}; })]() mutable {
        done(1, 2);
    });
    asio::post(ui, [&, done = vantor::ifAlive(closed->alive, [&](int a, int b) {
                       ++closedCalls;
                       closedSeen->push_back(a + b);
                   })]() mutable { done(3, 4); });
    closed.reset(); // the owner goes before its completion runs

    queue.drain();
    EXPECT_EQ(kept->seen, (std::vector<int> {1, 2}));
    EXPECT_EQ(closedCalls, 0);
}
