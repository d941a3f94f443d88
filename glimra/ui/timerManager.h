#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace glimra::ui {

/**
 * The UI thread's timer registrations, driven by the platform's event loop.
 * Registrations with the same interval form one group that fires together, in
 * registration order. The loop asks for nextDeadline(), waits until then, and
 * calls fireDue(); a group that is late fires once and keeps its rhythm.
 *
 * A tick runs the registrations that existed when it started: one added by a
 * callback waits for the next tick; one removed by an earlier callback of the
 * same tick (its timer deleted, say) is not called.
 */
class TimerManager {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Now = std::function<TimePoint()>;

    /** `now` reads the loop's clock: the steady clock, or a test's virtual clock. */
    explicit TimerManager(Now now);
    ~TimerManager();
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    /** Registers a periodic callback under `key`; returns the entry id, none for a zero interval. */
    std::optional<std::uint64_t> start(std::uint64_t key, std::chrono::milliseconds interval, std::function<void()> callback);
    /** Removes every registration of `key`. */
    void stop(std::uint64_t key);

    /** The earliest time a group is due; none without registrations. */
    std::optional<TimePoint> nextDeadline() const;
    /** Fires every group that is due now, earliest deadline first. */
    void fireDue();

    bool isEmpty() const { return m_groups.empty(); }
    /** Number of intervals in use: each costs one deadline in the loop. */
    std::size_t groupCount() const { return m_groups.size(); }

private:
    struct Entry {
        std::function<void()> callback;
        std::uint64_t entryId = 0;
    };
    struct Group {
        TimePoint deadline;
        std::vector<Entry> entries;
    };
    struct Registration {
        std::chrono::milliseconds interval;
        std::uint64_t entryId = 0;
    };

    void fireGroup(std::chrono::milliseconds interval);

    Now m_now;
    std::map<std::chrono::milliseconds, Group> m_groups;
    std::unordered_map<std::uint64_t, std::vector<Registration>> m_registrations;
    std::uint64_t m_nextEntryId = 0;
};

} // namespace glimra::ui
