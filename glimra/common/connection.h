#pragma once

// Handles returned by Signal::connect. Both are independent of the signal's
// argument types and stay harmless after the signal is gone.

#include <cstdint>
#include <memory>
#include <utility>

namespace glimra::ui {

namespace detail {
/** The disconnect operation of one Signal::State type, given the state and a slot id. */
using DisconnectFunction = void (*)(void* state, std::uint64_t id);
} // namespace detail

/**
 * A plain handle on one connected slot. Destroying or overwriting it only
 * drops its weak reference: the slot stays connected. Assign it to a
 * ScopedConnection to cut the link later.
 */
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<void> state, detail::DisconnectFunction disconnect, std::uint64_t id)
        : m_state(std::move(state))
        , m_disconnect(disconnect)
        , m_id(id)
    {
    }

    std::uint64_t id() const { return m_id; }

private:
    friend class ScopedConnection;

    std::weak_ptr<void> m_state;
    detail::DisconnectFunction m_disconnect = nullptr;
    std::uint64_t m_id = 0;
};

/**
 * Owns one connection: resetting, reassigning or destroying it disconnects the
 * slot it holds. A default-constructed one is empty.
 */
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection connection) // NOLINT: taking over a connect result is the point
        : m_state(std::move(connection.m_state))
        , m_disconnect(connection.m_disconnect)
        , m_id(connection.m_id)
    {
    }
    ScopedConnection(ScopedConnection&& other) noexcept
        : m_state(std::move(other.m_state))
        , m_disconnect(std::exchange(other.m_disconnect, nullptr))
        , m_id(std::exchange(other.m_id, 0))
    {
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    ~ScopedConnection() { disconnect(); }

    /** Disconnects the held slot, then takes over `connection`; the source is left empty. */
    ScopedConnection& operator=(Connection&& connection)
    {
        disconnect();
        m_state = std::move(connection.m_state);
        m_disconnect = std::exchange(connection.m_disconnect, nullptr);
        m_id = std::exchange(connection.m_id, 0);
        return *this;
    }

    /** Does nothing on itself; otherwise disconnects the held slot and takes over the other's. */
    ScopedConnection& operator=(ScopedConnection&& other) noexcept
    {
        if (this == &other)
            return *this;
        disconnect();
        m_state = std::move(other.m_state);
        m_disconnect = std::exchange(other.m_disconnect, nullptr);
        m_id = std::exchange(other.m_id, 0);
        return *this;
    }

    /** Disconnects the held slot (if its signal still exists) and leaves the handle empty. */
    void disconnect() noexcept
    {
        if (auto state = m_state.lock(); state && m_disconnect)
            m_disconnect(state.get(), m_id);
        m_state.reset();
    }

private:
    std::weak_ptr<void> m_state;
    detail::DisconnectFunction m_disconnect = nullptr;
    std::uint64_t m_id = 0;
};

} // namespace glimra::ui
