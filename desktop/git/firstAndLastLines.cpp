#include "desktop/git/firstAndLastLines.h"

#include "common/textHelpers.h"
#include "desktop/git/gitOutputParsers.h"


namespace vantor::desktop {

void FirstAndLastLines::add(std::string line)
{
    if (!m_first) {
        m_first = std::move(line);
        return;
    }
    m_last.push_back(std::move(line));
    if (m_last.size() > maxLines - 1)
        m_last.pop_front();
}

std::string FirstAndLastLines::text() const
{
    if (!m_first)
        return {};
    std::string words = *m_first;
    cutText(words, m_last.empty() ? maxErrorMessageBytes : maxErrorMessageBytes / 2);
    // The newest lines take what is left first, the older giving way.
    const std::size_t bytesLeft = maxErrorMessageBytes > words.size() + 1 ? maxErrorMessageBytes - words.size() - 1 : 0;
    if (std::string last = newestLinesThatFit(m_last, bytesLeft, m_last.size()); !last.empty()) {
        words.push_back('\n');
        words.append(last);
    }
    return words;
}

} // namespace vantor::desktop
