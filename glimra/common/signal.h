#pragma once

// Signal<Args...>: the framework's multicast notification, used on the UI
// thread only.
//
//     button->clicked.connect([this](ButtonClickEvent& event) { save(); });
//     m_blink = app->onCursorBlinkTick().connect([this] { toggleCaret(); }); // ScopedConnection
//
// Slots run in connection order. While an emission runs, slots may connect,
// disconnect and emit (this signal too), and may destroy the signal's owner:
// - a slot connected during an emission is first called by the next emission;
// - a slot disconnected during an emission is skipped from then on and erased
//   when the outermost emission ends, so its callable lives until then;
// - an emission whose signal is destroyed finishes with the state it holds.
// Value arguments are copied for each slot; reference arguments (events) reach
// every slot as the same object, so one slot's `accepted` is seen by the next.

#include "glimra/common/connection.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace glimra::ui {

template<typename... Args>
class Signal {
public:
    using Callback = std::function<void(Args...)>;

    struct Slot {
        Callback callback;
        std::uint64_t id = 0;
        bool connected = true; // cleared by a disconnect during an emission
    };

    /** Shared by the signal and its running emissions; connections refer to it weakly. */
    struct State {
        std::deque<Slot> slots; // appending never moves the slots an emission is calling
        std::uint64_t nextId = 0;
        std::int32_t emitDepth = 0;
        bool compactPending = false;

        static void disconnect(void* opaque, std::uint64_t id)
        {
            auto* state = static_cast<State*>(opaque);
            if (state->emitDepth > 0) {
                for (auto& slot : state->slots) {
                    if (slot.id == id) {
                        slot.connected = false;
                        state->compactPending = true;
                        return;
                    }
                }
                return;
            }
            std::erase_if(state->slots, [id](const Slot& slot) { return slot.id == id; });
        }

        void compact()
        {
            std::erase_if(slots, [](const Slot& slot) { return !slot.connected; });
            compactPending = false;
        }
    };

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Connection connect(Callback callback)
    {
        if (!m_state)
            m_state = std::make_shared<State>();
        const std::uint64_t id = ++m_state->nextId;
        m_state->slots.push_back(Slot { std::move(callback), id, true });
        return Connection(std::weak_ptr<void>(m_state), &State::disconnect, id);
    }

    void emit(Args... args)
    {
        if (!m_state || m_state->slots.empty())
            return;
        std::shared_ptr<State> state = m_state; // keeps the slots alive if a slot destroys our owner
        const std::size_t count = state->slots.size();
        EmitScope scope(*state);
        for (std::size_t i = 0; i < count; ++i) {
            Slot& slot = state->slots[i];
            if (slot.connected)
                slot.callback(args...);
        }
    }

    /** True when at least one slot is connected; the event rule emits only then. */
    bool hasConnections() const
    {
        if (!m_state)
            return false;
        for (const auto& slot : m_state->slots) {
            if (slot.connected)
                return true;
        }
        return false;
    }

private:
    // Restores the depth also when a slot throws, so later disconnects are not
    // mistaken for disconnects during an emission.
    struct EmitScope {
        explicit EmitScope(State& state)
            : state(state)
        {
            ++state.emitDepth;
        }
        ~EmitScope()
        {
            if (--state.emitDepth == 0 && state.compactPending)
                state.compact();
        }
        State& state;
    };

    std::shared_ptr<State> m_state; // empty until the first connect
};

} // namespace glimra::ui
