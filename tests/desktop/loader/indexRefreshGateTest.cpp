// One refresh of an index at a time: loads that come while one refreshes
// it pass in turn; a load that goes while it waits (cancelled, as leaving
// the repository or Stop ends it, or dropped with its executor, as quitting
// drops it), whether or not its turn came meanwhile, leaves the gate to the
// next and never holds it for good.

#include "desktop/loader/indexRefreshGate.h"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using vantor::desktop::IndexRefreshGate;
namespace asio = boost::asio;

namespace {

/** A load at the gate of an index: passes on `io`, and holds its pass until told. */
struct Load {
    std::optional<IndexRefreshGate::Pass> pass;
    std::exception_ptr failure;
    bool ended = false;

    void start(asio::io_context& io, const std::string& index, asio::cancellation_slot slot = {})
    {
        asio::co_spawn(
            io, [this, index]() -> asio::awaitable<void> { pass.emplace(co_await IndexRefreshGate::pass(index)); },
            asio::bind_cancellation_slot(slot, [this](std::exception_ptr error) {
                failure = error;
                ended = true;
            }));
    }
};

constexpr const char* theIndex = "/repository/.git/index";

/** Runs what is ready on `io`, which may have run out of work before. */
void runReady(asio::io_context& io)
{
    io.restart();
    io.poll();
}

} // namespace

TEST(IndexRefreshGateTest, LoadsOfOneIndexPassOneAtATimeInTheOrderTheyCame)
{
    asio::io_context io;
    Load loads[3];
    for (Load& load : loads)
        load.start(io, theIndex);
    Load another;
    another.start(io, "/another/.git/index");
    runReady(io);
    ASSERT_TRUE(loads[0].pass.has_value());
    EXPECT_FALSE(loads[0].pass->waited());
    EXPECT_FALSE(loads[1].pass || loads[2].pass);
    ASSERT_TRUE(another.pass.has_value()) << "another index's refresh waited";

    for (int next = 1; next < 3; ++next) {
        SCOPED_TRACE(next);
        loads[next - 1].pass.reset();
        runReady(io);
        ASSERT_TRUE(loads[next].pass.has_value());
        EXPECT_TRUE(loads[next].pass->waited());
        if (next < 2) {
            EXPECT_FALSE(loads[next + 1].pass.has_value());
        }
    }
}

TEST(IndexRefreshGateTest, ALoadThatGoesWhileItWaitsLeavesTheGateToTheNext)
{
    struct Case {
        const char* what;
        bool turnGiven; // the load before it went first, which gave it its turn
        std::function<void(asio::cancellation_signal&, std::unique_ptr<asio::io_context>&)> go;
    };
    const Case cases[] = {
        {"cancelled", false,
         [](asio::cancellation_signal& signal, auto&) { signal.emit(asio::cancellation_type::terminal); }},
        {"dropped with its executor", false, [](auto&, std::unique_ptr<asio::io_context>& io) { io.reset(); }},
        {"dropped with its executor once its turn came", true,
         [](auto&, std::unique_ptr<asio::io_context>& io) { io.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asio::io_context io;
        auto elsewhere = std::make_unique<asio::io_context>();
        asio::cancellation_signal signal;
        Load first;
        first.start(io, theIndex);
        runReady(io);
        ASSERT_TRUE(first.pass.has_value());
        auto waiting = std::make_unique<Load>();
        waiting->start(*elsewhere, theIndex, signal.slot());
        runReady(*elsewhere);
        ASSERT_FALSE(waiting->pass.has_value());
        if (c.turnGiven)
            first.pass.reset();

        c.go(signal, elsewhere);
        if (elsewhere) {
            runReady(*elsewhere);
            EXPECT_TRUE(waiting->ended);
            EXPECT_TRUE(waiting->failure) << "a cancelled wait passed";
        }
        first.pass.reset();
        Load next;
        next.start(io, theIndex);
        runReady(io);
        EXPECT_TRUE(next.pass.has_value()) << "the gate is held by a load that went";
    }
}
