#include "desktop/git/firstAndLastLines.h"

#include "common/textHelpers.h"
#include "desktop/git/gitOutputParsers.h"

#include <vector>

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
    // The newest lines take what is left first: the older give way.
    std::vector<std::string> taken;
    for (auto line = m_last.rbegin(); line != m_last.rend() && bytesLeft > 1; ++line) {
        const std::size_t room = bytesLeft - 1; // its line feed
        if (line->size() <= room) {
            taken.push_back(*line);
            bytesLeft = room - line->size();
            continue;
        }
        if (taken.empty()) { // the last line alone is too long: its head stands for it
            taken.push_back(*line);
            cutText(taken.back(), room);
        }
        break;
    }
    for (auto line = taken.rbegin(); line != taken.rend(); ++line) {
        words.push_back('\n');
        words.append(*line);
    }
    return words;
}

} // namespace vantor::desktop
