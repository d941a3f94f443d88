#pragma once

#include "foundation/settingsChange.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantor {

/**
 * Changes of the settings waiting to be written, each kept only while it is
 * the newest of some scope it writes (settingsChangeScopes): written in the
 * order of their stamps, they leave the database as all of them in that order
 * would. So they take as much memory as the values they set, however many
 * changes were made; a change met twice is kept once.
 */
class PendingSettingsChanges {
public:
    void add(StampedSettingsChange change);
    /** Adds every change of `other`, emptying it. */
    void merge(PendingSettingsChanges&& other);

    bool empty() const { return m_newest.empty(); }
    /** How many changes are kept. */
    std::size_t size() const;
    /** The changes kept, oldest first. */
    std::vector<std::shared_ptr<const StampedSettingsChange>> ordered() const;
    void clear() { m_newest.clear(); }

private:
    void keep(const std::shared_ptr<const StampedSettingsChange>& change);

    std::unordered_map<std::string, std::shared_ptr<const StampedSettingsChange>> m_newest; // by scope
};

} // namespace vantor
