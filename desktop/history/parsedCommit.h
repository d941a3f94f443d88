#pragma once

#include "desktop/history/partialSHA1.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * One parsed history log line. `author` and `subject` are views into the text
 * that was parsed, which must outlive the record.
 */
struct ParsedCommit {
    PartialSHA1 id;
    std::int64_t authorTime = 0; // seconds since the epoch
    std::string_view author;
    std::string_view subject;
    std::vector<PartialSHA1> parents; // in the order git printed them
};

} // namespace vantor::desktop
