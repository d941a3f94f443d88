#pragma once

// What one thread allocates through operator new and frees through operator
// delete: a test can tell that a step left a large structure alone (neither
// copied nor freed it piece by piece) on the thread that ran it, without
// timing anything. A program that uses this gets the global operator new and
// delete of threadAllocations.cpp, which count on the calling thread and
// otherwise do what the library's do.

#include <cstddef>

namespace vantor::testing {

/** Counts the calling thread's allocations and frees from its making on; other threads' are not counted. */
class ThreadAllocationCount {
public:
    ThreadAllocationCount();

    /** Blocks allocated by this thread since the count was made. */
    std::size_t allocations() const;
    /** Bytes those blocks asked for together: what a step held at most on this thread, or more. */
    std::size_t bytes() const;
    /** Blocks freed by this thread since the count was made, wherever they were allocated. */
    std::size_t frees() const;

private:
    std::size_t m_allocationsBefore;
    std::size_t m_bytesBefore;
    std::size_t m_freesBefore;
};

} // namespace vantor::testing
