// A heap reserve readies memory on another thread for what the thread that
// made it allocates next: those allocations land on pages already written,
// and fault no more.

#include "common/heapReserve.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

/** Page faults the calling thread has taken so far. */
long faultsOfThisThread()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/**
 * Allocates `bytes` in blocks of a kilobyte and writes them, as a first
 * frame's widgets and texts do; keeps them in `held`. The faults it took.
 */
long faultsAllocating(std::size_t bytes, std::vector<void*>& held)
{
    constexpr std::size_t blockSize = 1024;
    const long before = faultsOfThisThread();
    for (std::size_t allocated = 0; allocated < bytes; allocated += blockSize) {
        void* block = std::malloc(blockSize);
        std::memset(block, 1, blockSize);
        held.push_back(block);
    }
    return faultsOfThisThread() - before;
}

} // namespace

TEST(HeapReserve, WhatTheThreadAllocatesNextLandsOnPagesAnotherThreadWrote)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps a heap of its own";
#endif
    constexpr std::size_t reserved = 4u << 20;
    std::vector<void*> held;
    held.reserve(1u << 18); // no faults of its own on the way
    // Memory freed by earlier tests first: then the heap grows at its top, a page at a time.
    long faulted = 0;
    for (int chunk = 0; chunk < 4096 && faulted < 8; ++chunk)
        faulted = faultsAllocating(64 * 1024, held);
    ASSERT_GE(faulted, 8) << "the heap never grew";

    const long unreserved = faultsAllocating(reserved / 2, held);
    vantor::HeapReserve reserve(reserved);
    EXPECT_GE(reserve.bytes(), reserved - vantor::HeapReserve::blockSize);
    std::thread([&] {
        reserve.touch();
        reserve.release();
    }).join();
    const long onTheReserve = faultsAllocating(reserved / 2, held);
    for (void* block : held)
        std::free(block);

    EXPECT_GT(unreserved, 256) << "half the reserve's size, allocated without it";
    EXPECT_LT(onTheReserve, unreserved / 8);
}
