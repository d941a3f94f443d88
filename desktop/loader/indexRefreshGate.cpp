#include "desktop/loader/indexRefreshGate.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <map>
#include <string>
#include <utility>

namespace vantor::desktop {

namespace asio = boost::asio;

/** A load waiting at the gate, told on its own executor when it passes. */
struct IndexRefreshGate::Waiter {
    explicit Waiter(const asio::any_io_executor& executor)
        : passes(executor, 1)
    {
    }

    asio::experimental::concurrent_channel<void(boost::system::error_code)> passes;
    bool let = false; // its turn was given: under the gate's mutex
};

/** A waiter in the gate's queue until kept(): one that goes before gives the turn it was given to the next. */
class IndexRefreshGate::Queued {
public:
    Queued(std::shared_ptr<IndexRefreshGate> gate, std::shared_ptr<Waiter> waiter)
        : m_gate(std::move(gate))
        , m_waiter(std::move(waiter))
    {
    }
    Queued(const Queued&) = delete;
    Queued& operator=(const Queued&) = delete;
    ~Queued()
    {
        if (!m_waiter)
            return;
        bool let = false;
        {
            std::lock_guard lock(m_gate->m_mutex);
            let = m_waiter->let;
            if (!let)
                m_gate->m_waiting.remove(m_waiter);
        }
        if (let)
            m_gate->letNextThrough();
    }

    void kept() { m_waiter.reset(); }

private:
    std::shared_ptr<IndexRefreshGate> m_gate;
    std::shared_ptr<Waiter> m_waiter;
};

IndexRefreshGate::Pass::Pass(std::shared_ptr<IndexRefreshGate> gate, bool waited)
    : m_gate(std::move(gate))
    , m_waited(waited)
{
}

IndexRefreshGate::Pass::Pass(Pass&& other) noexcept
    : m_gate(std::move(other.m_gate))
    , m_waited(other.m_waited)
{
}

IndexRefreshGate::Pass::~Pass()
{
    if (m_gate)
        m_gate->letNextThrough();
}

std::shared_ptr<IndexRefreshGate> IndexRefreshGate::of(const std::filesystem::path& index)
{
    // Kept while a load holds or waits at a gate, so the map holds only the indexes refreshed now.
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<IndexRefreshGate>> gates;
    const std::string key = index.lexically_normal().string();
    std::lock_guard lock(mutex);
    std::erase_if(gates, [](const auto& gate) { return gate.second.expired(); });
    std::shared_ptr<IndexRefreshGate> gate = gates[key].lock();
    if (!gate) {
        gate.reset(new IndexRefreshGate);
        gates[key] = gate;
    }
    return gate;
}

asio::awaitable<IndexRefreshGate::Pass> IndexRefreshGate::pass(const std::filesystem::path& index)
{
    std::shared_ptr<IndexRefreshGate> gate = of(index);
    auto waiter = std::make_shared<Waiter>(co_await asio::this_coro::executor);
    bool free = false;
    {
        std::lock_guard lock(gate->m_mutex);
        free = !std::exchange(gate->m_held, true);
        if (!free)
            gate->m_waiting.push_back(waiter);
    }
    if (free)
        co_return Pass(std::move(gate), false);
    Queued queued(gate, waiter);
    const auto [error] = co_await waiter->passes.async_receive(asio::as_tuple(asio::use_awaitable));
    if (error)
        throw boost::system::system_error(asio::error::operation_aborted);
    queued.kept();
    co_return Pass(std::move(gate), true);
}

void IndexRefreshGate::letNextThrough()
{
    std::lock_guard lock(m_mutex);
    if (m_waiting.empty()) {
        m_held = false;
        return;
    }
    const std::shared_ptr<Waiter> next = std::move(m_waiting.front());
    m_waiting.pop_front();
    next->let = true;
    next->passes.try_send(boost::system::error_code()); // completes its wait on its own executor
}

} // namespace vantor::desktop
