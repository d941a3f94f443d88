/*
 * Keeps a map from scope to the newest change that writes it, sharing one object between all
 * scopes of a change. Adding and merging both go through keep(), so the order of arrival does not
 * matter, only the stamps.
 */
#include "foundation/pendingSettingsChanges.h"

#include <algorithm>
#include <unordered_set>

namespace vantor {

void PendingSettingsChanges::add(StampedSettingsChange change)
{
    keep(std::make_shared<const StampedSettingsChange>(std::move(change)));
}

void PendingSettingsChanges::merge(PendingSettingsChanges&& other)
{
    for (const auto& change : other.ordered())
        keep(change);
    other.clear();
}

void PendingSettingsChanges::keep(const std::shared_ptr<const StampedSettingsChange>& change)
{
    // A change no newer than the one kept for each of its scopes is dropped: equal stamps are the same change.
    for (std::string& scope : settingsChangeScopes(change->change)) {
        auto& newest = m_newest[std::move(scope)];
        if (!newest || newest->stamp < change->stamp)
            newest = change;
    }
}

std::size_t PendingSettingsChanges::size() const
{
    // Counted by address: a window geometry change that holds five scopes counts once.
    std::unordered_set<const StampedSettingsChange*> distinct;
    for (const auto& [scope, change] : m_newest)
        distinct.insert(change.get());
    return distinct.size();
}

std::vector<std::shared_ptr<const StampedSettingsChange>> PendingSettingsChanges::ordered() const
{
    std::vector<std::shared_ptr<const StampedSettingsChange>> changes;
    changes.reserve(m_newest.size());
    for (const auto& [scope, change] : m_newest)
        changes.push_back(change);
    // One change may stand here once per scope; sorting by stamp brings those equal pointers
    // together, which std::unique needs to drop the repeats.
    std::ranges::sort(changes, [](const auto& a, const auto& b) { return a->stamp < b->stamp; });
    changes.erase(std::unique(changes.begin(), changes.end()), changes.end());
    return changes;
}

} // namespace vantor
