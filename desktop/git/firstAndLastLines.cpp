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
    std::size_t bytesLeft = maxErrorMessageBytes > words.size() ? maxErrorMessageBytes - words.size() : 0;
    // The newest lines take what is left first, the older giving way; counted first, so that only those are copied.
    std::size_t taken = 0;
    std::optional<std::size_t> cutTo; // the last line alone is too long: its head stands for it
    for (auto line = m_last.rbegin(); line != m_last.rend() && bytesLeft > 1; ++line) {
        const std::size_t room = bytesLeft - 1; // its line feed
        if (line->size() <= room) {
            ++taken;
            bytesLeft = room - line->size();
            continue;
        }
        if (taken == 0) {
            taken = 1;
            cutTo = room;
        }
        break;
    }
    for (std::size_t i = m_last.size() - taken; i < m_last.size(); ++i) {
        words.push_back('\n');
        if (!cutTo) {
            words.append(m_last[i]);
            continue;
        }
        std::string head = m_last[i];
        cutText(head, *cutTo);
        words.append(head);
    }
    return words;
}

} // namespace vantor::desktop
