/*
 * Keeps periodic callbacks in groups by interval, each group with one deadline, beside an index
 * from a caller's key to the entries it registered. start() fills both, stop() follows the index
 * into the groups and drops a group left empty, and fireDue() passes the due intervals to
 * fireGroup(). Callbacks may start or stop timers while a tick runs, so firing works from copied
 * intervals and ids, not from live iterators.
 */
#include "glimra/ui/timerManager.h"

#include <algorithm>

namespace glimra::ui {

TimerManager::TimerManager(Now now)
    : m_now(std::move(now))
{
}

TimerManager::~TimerManager() = default;

std::optional<std::uint64_t> TimerManager::start(std::uint64_t key, std::chrono::milliseconds interval,
    std::function<void()> callback)
{
    if (interval <= std::chrono::milliseconds::zero())
        return std::nullopt;
    auto [it, created] = m_groups.try_emplace(interval);
    Group& group = it->second;
    // A group in use keeps its deadline, so a newcomer's first wait can be short: joining a 100 ms
    // group 70 ms into its period, it is first called after about 30 ms.
    if (created || group.entries.empty())
        group.deadline = m_now() + interval;
    const std::uint64_t id = ++m_nextEntryId;
    group.entries.push_back({ std::move(callback), id });
    m_registrations[key].push_back({ interval, id });
    return id;
}

void TimerManager::stop(std::uint64_t key)
{
    auto found = m_registrations.find(key);
    if (found == m_registrations.end())
        return;
    const auto registrations = std::move(found->second);
    m_registrations.erase(found);
    for (const auto& [interval, entryId] : registrations) {
        auto group = m_groups.find(interval);
        if (group == m_groups.end())
            continue;
        std::erase_if(group->second.entries, [id = entryId](const Entry& e) { return e.entryId == id; });
        if (group->second.entries.empty())
            m_groups.erase(group);
    }
}

std::optional<TimerManager::TimePoint> TimerManager::nextDeadline() const
{
    std::optional<TimePoint> earliest;
    for (const auto& [interval, group] : m_groups) {
        if (!earliest || group.deadline < *earliest)
            earliest = group.deadline;
    }
    return earliest;
}

void TimerManager::fireDue()
{
    const TimePoint now = m_now();
    std::vector<std::pair<TimePoint, std::chrono::milliseconds>> due;
    for (const auto& [interval, group] : m_groups) {
        if (group.deadline <= now)
            due.emplace_back(group.deadline, interval);
    }
    // The map is ordered by interval, which says nothing about which group fell due first; equal
    // deadlines go by the shorter interval.
    std::sort(due.begin(), due.end());
    for (const auto& [deadline, interval] : due)
        fireGroup(interval);
}

void TimerManager::fireGroup(std::chrono::milliseconds interval)
{
    auto it = m_groups.find(interval);
    if (it == m_groups.end())
        return;
    Group& group = it->second;
    // Next deadline first: a callback may stop the last registration and so erase the group.
    group.deadline += interval;
    // With an interval of 100 and a deadline of 1000, firing at 1050 leaves 1100 as the next;
    // firing at 1350 finds 1100 already past and sets 1450.
    if (const TimePoint now = m_now(); group.deadline <= now)
        group.deadline = now + interval; // late: fire once, not once per missed interval

    std::vector<std::uint64_t> ids;
    ids.reserve(group.entries.size());
    for (const Entry& entry : group.entries)
        ids.push_back(entry.entryId);
    for (std::uint64_t id : ids) {
        // Looked up afresh: an earlier callback may have removed this entry (and its owner).
        auto current = m_groups.find(interval);
        if (current == m_groups.end())
            return;
        auto& entries = current->second.entries;
        auto entry = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.entryId == id; });
        if (entry == entries.end())
            continue;
        auto callback = entry->callback; // a copy: the callback may stop itself and erase its entry
        callback();
    }
}

} // namespace glimra::ui
