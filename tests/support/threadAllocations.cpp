#include "tests/support/threadAllocations.h"

#include <cstdlib>
#include <new>

namespace {

// Plain counters: no constructor runs, so allocating before the thread's
// storage is set up cannot recurse.
thread_local std::size_t allocationsMade = 0;
thread_local std::size_t bytesAllocated = 0;
thread_local std::size_t blocksFreed = 0;

void* allocate(std::size_t size)
{
    ++allocationsMade;
    bytesAllocated += size;
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* block = std::malloc(size))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void release(void* block) noexcept
{
    if (block)
        ++blocksFreed;
    std::free(block);
}

} // namespace

// Every unaligned form, not only those the library's others call: a sanitizer
// brings its own of each and would pair its new with this delete.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

namespace vantor::testing {

ThreadAllocationCount::ThreadAllocationCount()
    : m_allocationsBefore(allocationsMade)
    , m_bytesBefore(bytesAllocated)
    , m_freesBefore(blocksFreed)
{
}

std::size_t ThreadAllocationCount::allocations() const { return allocationsMade - m_allocationsBefore; }

std::size_t ThreadAllocationCount::bytes() const { return bytesAllocated - m_bytesBefore; }

std::size_t ThreadAllocationCount::frees() const { return blocksFreed - m_freesBefore; }

} // namespace vantor::testing
