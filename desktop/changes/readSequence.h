#pragma once

// ReadSequence: numbers the reads of one kind as they start, so that an answer
// older than one already shown is dropped when it lands.

#include <cstdint>

namespace vantor::desktop {

/**
 * Reads of the same thing may land in any order (a slow git status started
 * before a fast one answers after it). Each read takes a number when it
 * starts; its answer is shown only when it is newer than every answer shown
 * so far, so the screen never goes back in time.
 */
class ReadSequence {
public:
    /** The number of a read starting now: higher than that of every read started before. */
    std::uint64_t start() { return ++m_started; }
    /** Whether the answer of read `number` may be shown; if so it counts as shown from now on. */
    bool show(std::uint64_t number)
    {
        if (number < m_floor)
            return false;
        m_floor = number + 1;
        return true;
    }
    /** The answers of every read started so far are dropped (they read what the page no longer shows). */
    void dropStarted() { m_floor = m_started + 1; }

private:
    std::uint64_t m_started = 0;
    std::uint64_t m_floor = 1; // answers of reads numbered below are dropped
};

} // namespace vantor::desktop
