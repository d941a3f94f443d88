/*
 * Keeps the start and the end of a stream of lines in bounded space and joins one or more such
 * collections into one message. Lines fill a fixed first block, then a sliding queue whose oldest
 * line falls out, and a flag remembers that this happened. The joining function flattens the
 * collections into a list of line pointers with a null at each gap. It returns them all if they
 * fit, and otherwise takes lines from the front, then from the back, with a marker between.
 */
#include "desktop/git/firstAndLastLines.h"

#include "common/textHelpers.h"
#include "desktop/git/gitOutputParsers.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <optional>

namespace vantor::desktop {

namespace {

/** A line of the words, or where lines were left out (null). */
using Item = const std::string*;
/** The items of a few parts, kept off the heap: the words are composed again at every line git writes. */
using Items = boost::container::small_vector<Item, 4 * (FirstAndLastLines::maxLines + 1)>;

// The pointers refer to strings inside the parts, so the parts must stay alive and unchanged while
// the items are used.
Items itemsOf(std::initializer_list<const FirstAndLastLines*> parts)
{
    Items items;
    for (const FirstAndLastLines* part : parts) {
        for (const std::string& line : part->first())
            items.push_back(&line);
        if (part->leftOut())
            items.push_back(nullptr);
        for (const std::string& line : part->last())
            items.push_back(&line);
    }
    return items;
}

std::string_view textOf(Item item)
{
    return item ? std::string_view(*item) : leftOutMarker;
}

void appendLine(std::string& words, std::string_view line)
{
    if (!words.empty())
        words.push_back('\n');
    words.append(line);
}

/** The head of a line too long for `bytes`. */
std::string headOf(const std::string& line, std::size_t bytes)
{
    std::string head = line;
    cutText(head, bytes);
    return head;
}

} // namespace

void FirstAndLastLines::add(std::string line)
{
    // Once a line has been dropped the first block is closed, so a later line cannot land before
    // the gap.
    if (m_first.size() < firstLines && m_last.empty() && !m_leftOut) {
        m_first.push_back(std::move(line));
        return;
    }
    m_last.push_back(std::move(line));
    if (m_last.size() > maxLines - firstLines) {
        m_last.pop_front();
        m_leftOut = true;
    }
}

// When the queue is empty but lines were left out, the newest line is already gone and the last of
// the first block is older than the gap, so the line is added instead.
void FirstAndLastLines::replaceNewest(std::string line)
{
    if (!m_last.empty())
        m_last.back() = std::move(line);
    else if (!m_first.empty() && !m_leftOut)
        m_first.back() = std::move(line);
    else
        add(std::move(line));
}

void FirstAndLastLines::dropNewest()
{
    if (!m_last.empty())
        m_last.pop_back();
    else if (!m_first.empty() && !m_leftOut)
        m_first.pop_back();
}

std::string FirstAndLastLines::text() const
{
    return fittedWords({ this });
}

std::string fittedWords(std::initializer_list<const FirstAndLastLines*> parts, std::size_t maxLines)
{
    const Items items = itemsOf(parts);
    if (items.empty())
        return {};
    std::size_t lines = 0;
    std::size_t bytes = items.size() - 1; // the line feeds between them
    for (Item item : items) {
        lines += item ? 1 : 0;
        bytes += textOf(item).size();
    }
    std::string words;
    words.reserve(std::min(bytes, maxErrorMessageBytes + leftOutMarker.size() + 2));
    if (lines <= maxLines && bytes <= maxErrorMessageBytes) {
        for (Item item : items)
            appendLine(words, textOf(item));
        return words;
    }

    // The first lines, up to the first left out, in half the bytes when more follows.
    const std::size_t firstMax = maxLines < 2 ? 0 : std::max<std::size_t>(1, maxLines / 3);
    const std::size_t firstBytes = items.size() > 1 ? maxErrorMessageBytes / 2 : maxErrorMessageBytes;
    std::size_t firstEnd = 0;
    while (firstEnd < firstMax && firstEnd < items.size() && items[firstEnd]) {
        const std::string& line = *items[firstEnd];
        if (words.size() + (words.empty() ? 0 : 1) + line.size() > firstBytes) {
            if (words.empty()) {
                words = headOf(line, firstBytes);
                ++firstEnd;
            }
            break;
        }
        appendLine(words, line);
        ++firstEnd;
    }

    // The newest lines take what is left, the older giving way.
    const std::size_t reserved = (words.empty() ? 0 : words.size() + 1) + leftOutMarker.size() + 1;
    std::size_t bytesLeft = maxErrorMessageBytes > reserved ? maxErrorMessageBytes - reserved : 0;
    std::size_t linesLeft = maxLines > firstEnd ? maxLines - firstEnd : 0;
    std::size_t lastBegin = items.size();
    std::optional<std::size_t> cutTo;
    // Walks back from the newest line and stops at a gap, so no line before a gap is quoted after
    // the marker. Two full parts of 3 + 7 lines with gaps make 22 items: firstEnd is 3, lastBegin
    // ends at 15, and ten lines remain.
    while (lastBegin > firstEnd && linesLeft > 0 && items[lastBegin - 1]) {
        const std::size_t size = items[lastBegin - 1]->size() + (lastBegin == items.size() ? 0 : 1);
        if (size > bytesLeft) {
            if (lastBegin == items.size()) {
                cutTo = bytesLeft;
                --lastBegin;
            }
            break;
        }
        bytesLeft -= size;
        --linesLeft;
        --lastBegin;
    }
    if (lastBegin > firstEnd)
        appendLine(words, leftOutMarker);
    if (cutTo)
        appendLine(words, headOf(*items.back(), *cutTo));
    else
        for (std::size_t i = lastBegin; i < items.size(); ++i)
            appendLine(words, *items[i]);
    return words;
}

} // namespace vantor::desktop
