#include "common/heapTuning.h"

#include <malloc.h>

#include <atomic>

namespace vantor {

namespace {

// Setting any of these fixes all three, where the allocator otherwise
// moves its thresholds with the blocks freed: name each.
constexpr int growthStep = 32 << 20;  // address space taken beyond each request from the system
constexpr int keptFree = 128 << 20;   // free memory at the heap's top that is not handed back
constexpr int ownMappings = 1 << 20;  // blocks from this size on are mapped apart, and unmapped when freed

std::atomic<bool> tuned = false;

} // namespace

void tuneProcessHeap()
{
    mallopt(M_TOP_PAD, growthStep);
    mallopt(M_TRIM_THRESHOLD, keptFree);
    mallopt(M_MMAP_THRESHOLD, ownMappings);
    tuned = true;
}

void beginReturningFreedHeap()
{
    if (!tuned)
        return;
    // A heap's top is trimmed as blocks next to it are freed, down to the pad, once it passes the threshold.
    mallopt(M_TOP_PAD, 0);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
}

void returnFreedHeap()
{
    malloc_trim(0);
    if (tuned) {
        mallopt(M_TOP_PAD, growthStep);
        mallopt(M_TRIM_THRESHOLD, keptFree);
    }
}

} // namespace vantor
