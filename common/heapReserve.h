#pragma once

// Heap memory readied before a thread needs it. A heap grows as it is first
// written, a page at a time, and each new page costs the thread that writes
// it a fault: microseconds on a quiet machine, tens of them on a busy virtual
// one, milliseconds in a first frame that allocates its widgets, texts and
// glyph entries. A reserve grows the heap of the thread that makes it, has
// another thread write its pages, and gives them back to that heap in a way
// that keeps them for what the thread allocates next.

#include <cstddef>
#include <vector>

namespace vantor {

class HeapReserve {
public:
    /** The thread whose heap is to grow: takes about `bytes` of it in blocks, the highest of which it keeps. */
    explicit HeapReserve(std::size_t bytes);
    /** Frees whatever is still held, the kept block too. */
    ~HeapReserve();
    HeapReserve(const HeapReserve&) = delete;
    HeapReserve& operator=(const HeapReserve&) = delete;

    /** Any one thread: writes every page of the blocks, so that no later write to them faults. */
    void touch();
    /**
     * Any one thread, after touch(): frees the blocks to the heap they came
     * from. The highest block stays until the reserve is destroyed: below
     * memory in use, the freed blocks are kept by the heap for its next
     * allocations, where free memory at the top of a heap goes back to the system.
     */
    void release();

    std::size_t bytes() const { return m_blocks.size() * blockSize; }

    /** Below the 128 KiB from which the heap maps memory of its own instead (which is never kept). */
    static constexpr std::size_t blockSize = 120 * 1024;

private:
    std::vector<void*> m_blocks;
    void* m_keeper = nullptr;
};

} // namespace vantor
