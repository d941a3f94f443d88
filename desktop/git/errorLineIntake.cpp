#include "desktop/git/errorLineIntake.h"

#include "desktop/git/firstAndLastLines.h"
#include "desktop/git/gitOutputParsers.h"

namespace vantor::desktop {

namespace {

/**
 * Random bytes make lines that read as text by chance, which would tell a run
 * of junk in pieces: about one in a hundred is a few letters, shorter than
 * this, and a longer one is never words but for bytes that are no text
 * scattered over it, where words have them in one place at most
 * ("caf\xE9\xE9 is not allowed").
 */
constexpr std::uint64_t shortLineBytes = 32;
/** Short lines held back at most: held back, they are the newest lines of their part. */
constexpr std::size_t maxHeldBack = 3;

} // namespace

void ErrorLineIntake::take(ErrorLine line, FirstAndLastLines* part)
{
    const bool inRun = m_notText && part && part == m_newest;
    if (!isTextLine(line.text) || (inRun && line.bytes >= shortLineBytes && notTextPlaces(line.text) > 1)) {
        takeNotText(line, part);
        return;
    }
    if (inRun && line.bytes < shortLineBytes && m_heldBack < maxHeldBack) {
        ++m_heldBack;
        m_heldBackBytes += line.endsBefore + line.bytes;
        part->add(std::move(line.text));
        return;
    }
    // A rewritten progress line goes; a run of junk stays, whatever follows it.
    const bool afterText = !m_notText;
    endRun();
    if (line.rewritesLast && afterText && m_newest)
        m_newest->dropNewest();
    m_newest = part;
    if (part)
        part->add(std::move(line.text));
}

void ErrorLineIntake::takeNotText(const ErrorLine& line, FirstAndLastLines* part)
{
    if (m_notText && part && part == m_newest) {
        for (; m_heldBack > 0; --m_heldBack)
            part->dropNewest();
        // The line ends between the lines of the run were junk too.
        *m_notText += m_heldBackBytes + line.endsBefore + line.bytes;
        m_heldBackBytes = 0;
        part->replaceNewest(notTextSummary(*m_notText));
        return;
    }
    endRun();
    m_newest = part;
    if (part) {
        m_notText = line.bytes;
        part->add(notTextSummary(line.bytes));
    }
}

void ErrorLineIntake::endRun()
{
    m_notText.reset();
    m_heldBack = 0;
    m_heldBackBytes = 0;
}

} // namespace vantor::desktop
