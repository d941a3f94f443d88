#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor::desktop {

/**
 * Bytes of error output a git run may write before it is stopped: far more
 * than git's messages of any command, whose beginning and end are all that
 * is kept of it (ErrorOutput), and written in moments by a git or a program
 * of its (a hook, a filter) that writes errors without end.
 */
inline constexpr std::uint64_t gitErrorOutputBound = 4194304;

/**
 * What a child wrote on its standard error, kept small however much it
 * writes: its beginning and its end, where git's messages are (a refusal
 * opens the text, a fatal error closes it after any number of warnings),
 * each at most `keptEachEnd` bytes. Counts every byte written.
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
     * All that was written when it fits both ends; otherwise the beginning,
     * a line saying how many bytes were left out, and the end from its first
     * whole line on, so that no message there starts cut.
     */
    std::string text() const;

    /**
     * The first and the last line written that hold more than blanks, as far
     * as they are kept; the last one only of those a line break ends, as a
     * child stopped while it wrote may have written half of the next.
     */
    struct OuterLines {
        std::string first; // empty when every line is blank
        std::string last;  // empty when the end kept no whole line
    };
    OuterLines outerLines() const;

private:
    bool keptWhole() const;
    std::string_view wholeEndLines() const;

    std::size_t m_keptEachEnd;
    std::string m_head;
    std::string m_tail; // what followed the head, of which only the last m_keptEachEnd + 1 bytes count
    std::uint64_t m_written = 0;
};

/**
 * The words of a failure whose git was stopped once it had written more
 * than `bound` bytes of error output, on one line, with the first and the
 * last line it wrote (outerLines), each cut short and made valid UTF-8:
 * "git commit was stopped: it wrote more than 4 MiB of error output,
 * beginning "…" and ending "…"". `command` names the run ("git commit").
 */
std::string errorOutputPastBoundWords(std::string_view command, std::uint64_t bound, const ErrorOutput& errors);

} // namespace vantor::desktop
