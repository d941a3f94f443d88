#pragma once

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <list>
#include <memory>
#include <mutex>

namespace vantor::desktop {

/**
 * One refresh of an index at a time in this process, whichever page's
 * loader makes it: a load that starts while another refreshes the same
 * index waits for it, then finds the files that one refreshed known,
 * instead of reading every touched file a second time beside it and
 * installing a second copy. Any thread.
 */
class IndexRefreshGate {
public:
    /** Held while a load refreshes the index; when it goes, the load that waited longest passes. */
    class Pass {
    public:
        Pass(Pass&& other) noexcept;
        Pass& operator=(Pass&&) = delete;
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass();

        /** Whether another load held the gate when this one came. */
        bool waited() const { return m_waited; }

    private:
        friend class IndexRefreshGate;
        Pass(std::shared_ptr<IndexRefreshGate> gate, bool waited);

        std::shared_ptr<IndexRefreshGate> m_gate; // null once moved from
        bool m_waited = false;
    };

    /**
     * Passes the gate of the index at `index` once the loads that came
     * before have. A cancellation of the awaiting coroutine ends the wait
     * as it ends a git run (operation_aborted thrown); ended so, or with its
     * frame destroyed, a wait gives a turn it was given meanwhile to the next.
     */
    static boost::asio::awaitable<Pass> pass(const std::filesystem::path& index);

private:
    struct Waiter;
    class Queued;

    IndexRefreshGate() = default;
    static std::shared_ptr<IndexRefreshGate> of(const std::filesystem::path& index);
    /** The next waiter passes, or the gate is free when none waits. */
    void letNextThrough();

    std::mutex m_mutex;
    bool m_held = false;
    std::list<std::shared_ptr<Waiter>> m_waiting; // oldest first
};

} // namespace vantor::desktop
