#include "common/heapTuning.h"

#include <malloc.h>

namespace vantor {

void tuneProcessHeap()
{
    // Setting any of these fixes all three, where the allocator otherwise
    // moves its thresholds with the blocks freed: name each.
    constexpr int growthStep = 32 << 20;  // address space taken beyond each request from the system
    constexpr int keptFree = 128 << 20;   // free memory at the heap's top that is not handed back
    constexpr int ownMappings = 1 << 20;  // blocks from this size on are mapped apart, and unmapped when freed
    mallopt(M_TOP_PAD, growthStep);
    mallopt(M_TRIM_THRESHOLD, keptFree);
    mallopt(M_MMAP_THRESHOLD, ownMappings);
}

void returnFreedHeap()
{
    malloc_trim(0);
}

} // namespace vantor
