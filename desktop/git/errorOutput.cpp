#include "desktop/git/errorOutput.h"

#include <algorithm>

namespace vantor::desktop {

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

std::string ErrorOutput::text() const
{
    if (m_head.size() + m_tail.size() == m_written && m_tail.size() <= m_keptEachEnd)
        return m_head + m_tail;
    const std::string_view window = std::string_view(m_tail).substr(m_tail.size() - std::min(m_tail.size(), m_keptEachEnd + 1));
    const std::size_t lineBreak = window.find('\n');
    const std::string_view wholeLines = lineBreak == std::string_view::npos ? std::string_view() : window.substr(lineBreak + 1);
    const std::uint64_t leftOut = m_written - m_head.size() - wholeLines.size();
    std::string text = m_head;
    if (!text.ends_with('\n'))
        text += '\n';
    text += "[" + std::to_string(leftOut) + " bytes of error output left out]\n";
    text += wholeLines;
    return text;
}

} // namespace vantor::desktop
