#include "foundation/settingsChangeClock.h"

#include <algorithm>

namespace vantor {

void SettingsChangeClock::observe(std::int64_t madeAt)
{
    m_latest = std::max(m_latest, madeAt);
}

SettingsChangeStamp SettingsChangeClock::stamp()
{
    SettingsChangeStamp made = stampSettingsChange();
    // A time at the very end of the range stays there: later ones then differ by their client and sequence.
    if (made.madeAt <= m_latest)
        made.madeAt = m_latest == std::numeric_limits<std::int64_t>::max() ? m_latest : m_latest + 1;
    m_latest = made.madeAt;
    return made;
}

} // namespace vantor
