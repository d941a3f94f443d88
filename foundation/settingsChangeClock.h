#pragma once

#include "foundation/settingsChangeStamp.h"

#include <cstdint>
#include <limits>

namespace vantor {

/**
 * Stamps the changes one store makes so that a change made after another
 * is later, whatever the clocks say: a new stamp is later than every stamp
 * the store has seen (in the database, and in the files of unsaved changes
 * of other stores it read) and than those it gave, and otherwise the wall
 * clock's. So a clock set back, or one that ran ahead when a stamp was
 * given, never lets an earlier choice win over a later one. The stamps stay
 * those of earlier versions: nanoseconds since the epoch, only moved on past
 * what was seen.
 *
 * Used on the store's database thread only.
 */
class SettingsChangeClock {
public:
    /** Notes a stamp met in the database or in a file of unsaved changes. */
    void observe(std::int64_t madeAt);
    void observe(const SettingsChangeStamp& stamp) { observe(stamp.madeAt); }

    /** A stamp for a change made now: later than every one observed or given. */
    SettingsChangeStamp stamp();

private:
    std::int64_t m_latest = std::numeric_limits<std::int64_t>::min();
};

} // namespace vantor
