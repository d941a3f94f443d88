#include "desktop/git/errorOutput.h"

#include "common/textHelpers.h"

#include <algorithm>

namespace vantor::desktop {

namespace {

/** `text` without the start of a UTF-8 sequence that its end cut short. */
std::string_view withoutCutSequence(std::string_view text)
{
    for (std::size_t back = 1; back <= std::min<std::size_t>(4, text.size()); ++back) {
        const char byte = text[text.size() - back];
        if (isUtf8ContinuationByte(byte))
            continue;
        const std::size_t length = utf8SequenceLength(static_cast<unsigned char>(byte));
        return length > back ? text.substr(0, text.size() - back) : text;
    }
    return text;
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
    const std::string_view head = withoutCutSequence(m_head);
    const std::string_view wholeLines = wholeEndLines();
    const std::uint64_t leftOut = m_written - head.size() - wholeLines.size();
    std::string text(head);
    if (!text.ends_with('\n'))
        text += '\n';
    text += "[" + countedNoun(leftOut, "byte", "bytes") + " of error output left out]\n";
    text += wholeLines;
    return text;
}

} // namespace vantor::desktop
