/*
 * Pins down what a Signal promises when slots connect, disconnect, emit again, throw or destroy
 * the signal in the middle of an emission. A table runs most of these cases through a harness in
 * which each slot adds a letter to a string, so the order of calls can be read as text. The
 * remaining tests cover connection ids, the lifetime of signal and captures, how arguments are
 * passed, and exceptions.
 */
#include "glimra/common/signal.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using glimra::ui::Connection;
using glimra::ui::ScopedConnection;
using glimra::ui::Signal;

namespace {

// Slots append their name to `calls`; handles keep the scoped connections by slot name.
struct Harness {
    // The handles are declared last and so destroyed first, disconnecting while the signal still
    // exists. The slots capture this, so a harness must stay where it was built.
    Signal<> signal;
    std::string calls;
    std::map<char, ScopedConnection> handles;

    // The letter is added before extra runs, so letters from a nested emission come after that of
    // the slot that started it. Using a name again replaces its handle, which disconnects the
    // earlier slot.
    void connect(char name, std::function<void()> extra = {})
    {
        handles[name] = signal.connect([this, name, extra] {
            calls += name;
            if (extra)
                extra();
        });
    }
    // Empties calls as it returns it, so the second emission's text does not begin with the
    // first's.
    std::string emitAndTake()
    {
        signal.emit();
        return std::exchange(calls, {});
    }
};

} // namespace

TEST(Signal, EmissionTable)
{
    // Two emissions are compared because a change made during the first can show in that one, only
    // in the next, or in both.
    struct Case {
        const char* name;
        std::function<void(Harness&)> wire;
        std::string firstEmission;
        std::string secondEmission;
    };
    const Case cases[] = {
        { "slots run in connection order",
            [](Harness& h) {
                h.connect('A');
                h.connect('B');
                h.connect('C');
            },
            "ABC", "ABC" },
        { "a slot disconnected beforehand is never called",
            [](Harness& h) {
                h.connect('A');
                h.connect('B');
                h.connect('C');
                h.handles['B'].disconnect();
            },
            "AC", "AC" },
        { "A disconnects C during the emission: C is skipped at once",
            [](Harness& h) {
                // On the second emission this disconnects a handle that is already disconnected,
                // which must do nothing.
                h.connect('A', [&h] { h.handles['C'].disconnect(); });
                h.connect('B');
                h.connect('C');
            },
            "AB", "AB" },
        { "A disconnects itself: its call completes, later emissions skip it",
            [](Harness& h) {
                h.connect('A', [&h] {
                    h.handles['A'].disconnect();
                    // Reads h from the slot's own captures after the disconnect, so the callable
                    // must not be destroyed until its call returns.
                    h.calls += 'a'; // still running after its own disconnect
                });
                h.connect('B');
                h.connect('C');
            },
            "AaBC", "BC" },
        { "A connects D during the emission: D waits for the next one",
            [](Harness& h) {
                // The flag is shared because the callable is copied on its way into the signal and
                // all copies must see the same value. It limits the connecting of D to the first
                // call.
                h.connect('A', [&h, done = std::make_shared<bool>(false)] {
                    if (!std::exchange(*done, true))
                        h.connect('D');
                });
                h.connect('B');
                h.connect('C');
            },
            "ABC", "ABCD" },
        { "A connects D and emits again: the inner emission reaches D, the outer does not",
            [](Harness& h) {
                // The flag is set before the nested emit; without it A would call itself through
                // the signal without end. The trace AABCDBC is the outer A, then the inner A, B,
                // C, D, then the outer B and C.
                h.connect('A', [&h, done = std::make_shared<bool>(false)] {
                    if (std::exchange(*done, true))
                        return;
                    h.connect('D');
                    h.signal.emit();
                });
                h.connect('B');
                h.connect('C');
            },
            "AABCDBC", "ABCD" },
        { "a nested emission disconnecting B hides B from the outer emission too",
            [](Harness& h) {
                h.connect('A', [&h, done = std::make_shared<bool>(false)] {
                    if (std::exchange(*done, true))
                        return;
                    h.signal.emit(); // inner: A B C
                    // The inner emission has already called B, so the trace is the outer A, the
                    // inner A, B, C, and then the outer C alone.
                    h.handles['B'].disconnect();
                });
                h.connect('B');
                h.connect('C');
            },
            "AABCC", "AC" },
        { "assigning an empty ScopedConnection during the emission skips the slot",
            [](Harness& h) {
                // The assignment lets go of the connection the handle held, so B is disconnected
                // before its turn, just as by disconnect().
                h.connect('A', [&h] { h.handles['B'] = ScopedConnection(); });
                h.connect('B');
                h.connect('C');
            },
            "AC", "AC" },
        { "a dropped Connection leaves its slot connected",
            [](Harness& h) {
                // This handle is destroyed when the wiring function returns, before the first
                // emission; unlike a ScopedConnection it does not take its slot with it.
                Connection dropped = h.signal.connect([&h] { h.calls += 'X'; });
                h.connect('A');
            },
            "XA", "XA" },
        { "self move-assignment keeps the slot",
            [](Harness& h) {
                h.connect('A');
                auto& handle = h.handles['A'];
                auto* alias = &handle; // sidesteps the self-move warning
                handle = std::move(*alias);
            },
            "A", "A" },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness for each case, since the slots and their flags carry over from one
        // emission to the next.
        Harness h;
        c.wire(h);
        EXPECT_EQ(h.emitAndTake(), c.firstEmission);
        EXPECT_EQ(h.emitAndTake(), c.secondEmission);
    }
}

// Disconnecting id 2 does not free the number: the next connection gets 3. The other signal counts
// for itself and begins at 1.
TEST(Signal, IdsStartAtOnePerSignalAndAreNotReused)
{
    Signal<int> first;
    Signal<int> second;
    EXPECT_FALSE(first.hasConnections());
    first.emit(1); // never connected: nothing happens

    Connection a = first.connect([](int) {});
    Connection b = first.connect([](int) {});
    EXPECT_EQ(a.id(), 1u);
    EXPECT_EQ(b.id(), 2u);
    ScopedConnection(std::move(b)).disconnect();
    EXPECT_EQ(first.connect([](int) {}).id(), 3u);
    EXPECT_EQ(second.connect([](int) {}).id(), 1u);
}

// The signal is destroyed by its first slot, yet B and C are still called: the running emission
// has to keep the slots alive without the Signal object.
TEST(Signal, SlotThatDeletesTheOwnerLetsTheEmissionFinish)
{
    struct Owner {
        Signal<> changed;
    };
    auto owner = std::make_unique<Owner>();
    std::string calls;
    ScopedConnection first = owner->changed.connect([&] {
        calls += 'A';
        owner.reset(); // destroys the signal while it emits
    });
    ScopedConnection second = owner->changed.connect([&calls] { calls += 'B'; });
    ScopedConnection third = owner->changed.connect([&calls, keep = std::make_shared<int>(7)] {
        calls += 'C';
        EXPECT_EQ(*keep, 7); // the callable and its captures are still alive
    });

    owner->changed.emit();

    EXPECT_EQ(calls, "ABC");
    EXPECT_EQ(owner, nullptr);
    // All three handles outlive the signal and are let go in different ways: an explicit
    // disconnect, an assignment, and for third the destructor at the end of the test.
    first.disconnect(); // the signal is gone: harmless
    second = ScopedConnection();
}

TEST(Signal, ReferenceArgumentsAreSharedAndValueArgumentsCopied)
{
    struct Event {
        bool accepted = false;
    };
    Signal<Event&> pressed;
    bool secondSawAccepted = false;
    // The returned handles are dropped on purpose in this test, as a plain Connection leaves its
    // slot connected.
    pressed.connect([](Event& e) { e.accepted = true; });
    pressed.connect([&](Event& e) { secondSawAccepted = e.accepted; });
    Event event;
    pressed.emit(event);
    EXPECT_TRUE(secondSawAccepted);
    EXPECT_TRUE(event.accepted);

    Signal<std::string> renamed;
    std::string seenBySecond;
    // Changes its own copy of the text; the second slot must still receive "main".
    renamed.connect([](std::string text) { text += " (changed)"; });
    renamed.connect([&](std::string text) { seenBySecond = text; });
    renamed.emit("main");
    EXPECT_EQ(seenBySecond, "main");
}

// The exception reaches the caller of emit, and B, which comes after the throwing slot, is not
// called in that emission.
TEST(Signal, ThrowingSlotStopsTheEmissionAndLeavesTheSignalUsable)
{
    Signal<> signal;
    std::string calls;
    ScopedConnection a = signal.connect([&] {
        calls += 'A';
        throw std::runtime_error("slot failed");
    });
    ScopedConnection b = signal.connect([&] { calls += 'B'; });

    EXPECT_THROW(signal.emit(), std::runtime_error);
    EXPECT_EQ(calls, "A");

    // Outside any emission a disconnect erases at once; a depth left raised by
    // the throw would only mark the slot and keep it callable-alive forever.
    a.disconnect();
    calls.clear();
    signal.emit();
    EXPECT_EQ(calls, "B");
}

// Connecting an empty function is accepted without complaint; the exception comes from calling it
// during the emission.
TEST(Signal, EmptyCallableThrowsBadFunctionCallOnItsTurn)
{
    Signal<> signal;
    signal.connect(std::function<void()>());
    EXPECT_THROW(signal.emit(), std::bad_function_call);
}
