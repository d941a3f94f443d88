#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor::desktop {

/**
 * What a child wrote on its standard error, kept small however much it
 * writes: its beginning and its end, where git's messages are (a refusal
 * opens the text, a fatal error closes it after any number of warnings, a
 * hook's reason ends what it wrote), each at most `keptEachEnd` bytes; the
 * rest is dropped as it comes. Counts every byte written. A child is never
 * stopped for what it writes here: git ends as it would in a terminal.
 */
class ErrorOutput {
public:
    /** Bytes kept of each end by default: many lines of git's messages. */
    static constexpr std::size_t defaultKeptEachEnd = 8192;

    explicit ErrorOutput(std::size_t keptEachEnd = defaultKeptEachEnd);

    void append(std::string_view bytes);

    /** Every byte appended, the ones left out included. */
    std::uint64_t written() const { return m_written; }

    /**
     * All that was written when it fits both ends; otherwise the beginning
     * (without a UTF-8 sequence the cut split), a line saying how many bytes
     * were left out, and the end from its first whole line on, so that no
     * message there starts cut.
     */
    std::string text() const;

private:
    bool keptWhole() const;
    std::string_view wholeEndLines() const;

    std::size_t m_keptEachEnd;
    std::string m_head;
    std::string m_tail; // what followed the head, of which only the last m_keptEachEnd + 1 bytes count
    std::uint64_t m_written = 0;
};

} // namespace vantor::desktop
