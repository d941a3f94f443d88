#include "common/pathCheckChannel.h"
#include "common/pathCheckExecutor.h"

#include "common/uiExecutionContext.h"
#include "tests/support/testQueue.h"

#include <boost/asio/any_io_executor.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using vantor::PathCheckChannel;
using vantor::PathCheckExecutor;

namespace {

/** A check that stands for a path on a hung share: it returns once the test lets it. */
class Gate {
public:
    /** Waits (60 s at most) until the gate opens. */
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_open; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    /** Waits until `count` checks stand at the gate. */
    bool waitForWaiting(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_waiting >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

class PathCheckExecutorTest : public ::testing::Test {
protected:
    /** Runs the answers that have come, until `count` have run in all (60 s at most). */
    bool answerUntil(const std::size_t& answered, std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (answered < count && std::chrono::steady_clock::now() < deadline) {
            queue.waitForWork(std::chrono::milliseconds(20));
            queue.drain();
        }
        return answered >= count;
    }

    /** Lets every check asked so far end, and runs the answers they gave. */
    void settle(PathCheckExecutor& executor)
    {
        // One probe per thread, each waiting for all the others: every thread takes one once it is
        // done with what it ran before, and posts those answers before the probe's.
        const std::size_t threads = executor.threadCount();
        auto together = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(threads));
        std::vector<std::unique_ptr<PathCheckChannel>> probes;
        std::size_t answered = 0;
        for (std::size_t i = 0; i < threads; ++i) {
            probes.push_back(std::make_unique<PathCheckChannel>(executor, ui));
            probes.back()->ask([together] { together->arrive_and_wait(); return 0; }, [&answered](int) { ++answered; });
        }
        ASSERT_TRUE(answerUntil(answered, threads));
    }

    vantor::testing::TestQueue queue;
    vantor::UiExecutionContext context { [this](std::function<void()> work) { queue.post(std::move(work)); } };
    boost::asio::any_io_executor ui { context.executor() };
};

} // namespace

// Only the newest request of a channel counts: one still waiting for a thread
// is replaced, and the answer of one that ran meanwhile is dropped.
TEST_F(PathCheckExecutorTest, OnlyTheNewestRequestOfAChannelIsAnswered)
{
    PathCheckExecutor executor(1);
    PathCheckChannel channel(executor, ui);
    Gate gate;
    std::mutex mutex;
    std::vector<std::string> ran;
    std::vector<std::string> answers;
    const std::thread::id testThread = std::this_thread::get_id();
    const auto ask = [&](std::string name, bool held) {
        channel.ask(
            [&, name, held] {
                if (held)
                    gate.pass();
                std::lock_guard lock(mutex);
                ran.push_back(name);
                return name;
            },
            [&](std::string answer) {
                EXPECT_EQ(std::this_thread::get_id(), testThread) << "answers run on the answer executor";
                answers.push_back(answer);
            });
    };
    ask("held", true);
    ASSERT_TRUE(gate.waitForWaiting(1));
    ask("replaced", false);
    ask("newest", false);
    EXPECT_TRUE(channel.isWaiting());
    gate.open();
    settle(executor);

    EXPECT_EQ(ran, (std::vector<std::string> { "held", "newest" })) << "a request that waited was replaced, never run";
    EXPECT_EQ(answers, std::vector<std::string> { "newest" });
    EXPECT_FALSE(channel.isWaiting());
}

// However long every thread stays held, a channel keeps one request waiting,
// and another channel's requests are not held up behind a third's.
TEST_F(PathCheckExecutorTest, HeldThreadsNeverLetRequestsPileUp)
{
    PathCheckExecutor executor(2);
    Gate gate;
    PathCheckChannel first(executor, ui);
    PathCheckChannel second(executor, ui);
    first.ask([&] { gate.pass(); return 1; }, [](int) {});
    second.ask([&] { gate.pass(); return 2; }, [](int) {});
    ASSERT_TRUE(gate.waitForWaiting(2)) << "both threads are held";

    PathCheckChannel typing(executor, ui);
    std::atomic<int> ran = 0;
    int answer = 0;
    for (int i = 1; i <= 1000; ++i)
        typing.ask([&ran, i] { ++ran; return i; }, [&answer](int value) { answer = value; });
    EXPECT_TRUE(typing.isWaiting()) << "the UI can tell it is still checking";
    gate.open();
    settle(executor);
    EXPECT_EQ(ran.load(), 1) << "one request waited, the newest";
    EXPECT_EQ(answer, 1000);
}

TEST_F(PathCheckExecutorTest, ACancelledOrDestroyedChannelGetsNoAnswer)
{
    PathCheckExecutor executor(2);
    Gate gate;
    int answers = 0;
    PathCheckChannel cancelled(executor, ui);
    auto destroyed = std::make_unique<PathCheckChannel>(executor, ui);
    cancelled.ask([&] { gate.pass(); return 0; }, [&answers](int) { ++answers; });
    destroyed->ask([&] { gate.pass(); return 0; }, [&answers](int) { ++answers; });
    ASSERT_TRUE(gate.waitForWaiting(2));
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isWaiting());
    destroyed.reset();
    gate.open();
    settle(executor);
    EXPECT_EQ(answers, 0);
}

// An executor going away does not wait for a check the file system holds, and
// no answer comes after it: the answer executor may be gone with it.
TEST_F(PathCheckExecutorTest, DestructionLetsAHeldCheckGoAndDeliversNothingAfter)
{
    Gate gate;
    std::promise<void> checkEnded;
    std::future<void> ended = checkEnded.get_future();
    auto executor = std::make_unique<PathCheckExecutor>(2);
    PathCheckChannel channel(*executor, ui);
    channel.ask(
        [&gate, ended = std::make_shared<std::promise<void>>(std::move(checkEnded))]() mutable {
            gate.pass();
            ended->set_value();
            return 0;
        },
        [](int) { ADD_FAILURE() << "an answer came after the executor"; });
    ASSERT_TRUE(gate.waitForWaiting(1));
    auto destroying = std::async(std::launch::async, [&executor] { executor.reset(); });
    EXPECT_EQ(destroying.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "it waited for the held check";
    gate.open(); // the held thread ends now, on its own
    destroying.wait();
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    channel.ask([] { return 0; }, [](int) { ADD_FAILURE() << "a request after the executor ran"; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // time for a stray answer to come
    queue.drain();
    EXPECT_EQ(queue.posted(), 0u);
}
