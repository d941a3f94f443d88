#pragma once

#include "desktop/history/partialSHA1.h"

#include <cstdint>

namespace vantor::desktop {

/**
 * One row of the commit store: a small fixed record pointing into the store's
 * shared author list, subject arena and parent array. The one-byte fields sit
 * in the gap after the 20-byte id, so a record takes 48 bytes.
 */
struct CommitRecord {
    PartialSHA1 id;
    std::uint8_t parentCount = 0;  // parents kept: as given, at most 255
    bool isMerge = false;          // two or more parents were given (decided before the cap)
    bool hasEarlierParent = false; // a parent was already stored when this row was appended
    std::int64_t authorTime = 0;   // seconds since the epoch
    std::uint32_t authorIndex = 0;
    std::uint32_t subjectOffset = 0;
    std::uint32_t subjectLength = 0;
    std::uint32_t firstParent = 0;
};

} // namespace vantor::desktop
