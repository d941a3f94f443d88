#include "desktop/git/errorOutput.h"

#include "common/textHelpers.h"
#include "desktop/git/gitOutputParsers.h"

#include <algorithm>

namespace vantor::desktop {

namespace {

/** Longest line a failure quotes of what git wrote. */
constexpr std::size_t quotedLineBytes = 200;

std::string_view withoutTrailingBlanks(std::string_view line)
{
    const std::size_t end = line.find_last_not_of(" \t\r");
    return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

std::string_view firstFilledLine(std::string_view text)
{
    for (;;) {
        const std::size_t end = text.find('\n');
        if (std::string_view line = withoutTrailingBlanks(text.substr(0, end)); !line.empty())
            return line;
        if (end == std::string_view::npos)
            return {};
        text.remove_prefix(end + 1);
    }
}

/** The last line of `text` that a line break ends and that holds more than blanks. */
std::string_view lastFilledLine(std::string_view text)
{
    text = text.substr(0, text.rfind('\n') + 1); // without a line break: nothing
    for (;;) {
        const std::size_t start = text.rfind('\n');
        if (std::string_view line = withoutTrailingBlanks(text.substr(start == std::string_view::npos ? 0 : start + 1));
            !line.empty())
            return line;
        if (start == std::string_view::npos)
            return {};
        text = text.substr(0, start);
    }
}

/** `line` cut short, as valid UTF-8 whose control characters (a NUL, an escape sequence) read U+FFFD, in quotes. */
std::string quotedLine(std::string_view line)
{
    std::string text;
    for (char c : sanitizeUtf8(line.substr(0, quotedLineBytes + 4))) {
        const bool control = (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7F';
        text += control ? std::string("\xEF\xBF\xBD") : std::string(1, c);
    }
    cutText(text, quotedLineBytes);
    return "\"" + text + "\"";
}

} // namespace

ErrorOutput::ErrorOutput(std::size_t keptEachEnd)
    : m_keptEachEnd(keptEachEnd)
{
}

void ErrorOutput::append(std::string_view bytes)
{
    m_written += bytes.size();
    const std::size_t toHead = std::min(bytes.size(), m_keptEachEnd - m_head.size());
    m_head.append(bytes.substr(0, toHead));
    bytes.remove_prefix(toHead);
    // One byte more than the end keeps: it tells whether the end begins a line.
    const std::size_t window = m_keptEachEnd + 1;
    if (bytes.size() >= window) {
        m_tail.assign(bytes.substr(bytes.size() - window));
        return;
    }
    m_tail.append(bytes);
    // Trimmed once it holds twice the window: each byte is moved at most once.
    if (m_tail.size() >= 2 * window)
        m_tail.erase(0, m_tail.size() - window);
}

bool ErrorOutput::keptWhole() const
{
    return m_head.size() + m_tail.size() == m_written && m_tail.size() <= m_keptEachEnd;
}

std::string_view ErrorOutput::wholeEndLines() const
{
    const std::string_view window = std::string_view(m_tail).substr(m_tail.size() - std::min(m_tail.size(), m_keptEachEnd + 1));
    const std::size_t lineBreak = window.find('\n');
    return lineBreak == std::string_view::npos ? std::string_view() : window.substr(lineBreak + 1);
}

std::string ErrorOutput::text() const
{
    if (keptWhole())
        return m_head + m_tail;
    const std::string_view wholeLines = wholeEndLines();
    const std::uint64_t leftOut = m_written - m_head.size() - wholeLines.size();
    std::string text = m_head;
    if (!text.ends_with('\n'))
        text += '\n';
    text += "[" + std::to_string(leftOut) + " bytes of error output left out]\n";
    text += wholeLines;
    return text;
}

ErrorOutput::OuterLines ErrorOutput::outerLines() const
{
    if (keptWhole()) {
        const std::string whole = m_head + m_tail;
        return { std::string(firstFilledLine(whole)), std::string(lastFilledLine(whole)) };
    }
    return { std::string(firstFilledLine(m_head)), std::string(lastFilledLine(wholeEndLines())) };
}

std::string errorOutputPastBoundWords(std::string_view command, std::uint64_t bound, const ErrorOutput& errors)
{
    std::string words = std::string(command) + " was stopped: it wrote more than " + byteCountText(bound) + " of error output";
    const ErrorOutput::OuterLines lines = errors.outerLines();
    if (!lines.first.empty())
        words += ", beginning " + quotedLine(lines.first);
    if (!lines.last.empty())
        words += (lines.first.empty() ? ", ending " : " and ending ") + quotedLine(lines.last);
    return words;
}

} // namespace vantor::desktop
