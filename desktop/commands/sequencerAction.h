#pragma once

#include <cstdint>

namespace vantor::desktop {

/** What to do with the operation git has in progress (merge, cherry-pick, revert, rebase). */
enum class SequencerAction : std::int32_t {
    continueOperation = 0,
    skip = 1,
    abort = 2,
};

} // namespace vantor::desktop
