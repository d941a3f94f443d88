#pragma once

#include "common/heapTuning.h"

#include <cstdlib>

namespace vantor::bench {

/**
 * Tunes the heap as the client's main does, unless VANTOR_BENCH_UNTUNED_HEAP
 * is set: the same program then measures the allocator's defaults beside it.
 */
inline void tuneHeapAsTheClientDoes()
{
    if (!std::getenv("VANTOR_BENCH_UNTUNED_HEAP"))
        vantor::tuneProcessHeap();
}

} // namespace vantor::bench
