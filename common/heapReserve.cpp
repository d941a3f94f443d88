#include "common/heapReserve.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace vantor {

HeapReserve::HeapReserve(std::size_t bytes)
{
    m_blocks.reserve(bytes / blockSize + 1);
    for (std::size_t taken = 0; taken < bytes; taken += blockSize) {
        void* block = std::malloc(blockSize);
        if (!block)
            break;
        m_blocks.push_back(block);
    }
    // The highest block stays: the heap takes its blocks from its top, so
    // the others lie below it (those it found free elsewhere were written before).
    if (auto highest = std::max_element(m_blocks.begin(), m_blocks.end(), std::less<void*>()); highest != m_blocks.end()) {
        m_keeper = *highest;
        m_blocks.erase(highest);
    }
}

HeapReserve::~HeapReserve()
{
    release();
    std::free(m_keeper);
}

void HeapReserve::touch()
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    for (void* block : m_blocks) {
        // Volatile: the compiler must not drop writes to memory that is only freed afterwards.
        volatile char* bytes = static_cast<char*>(block);
        for (std::size_t offset = 0; offset < blockSize; offset += page)
            bytes[offset] = 0;
    }
}

void HeapReserve::release()
{
    for (void* block : m_blocks)
        std::free(block);
    m_blocks.clear();
}

} // namespace vantor
