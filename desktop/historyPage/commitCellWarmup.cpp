#include "desktop/historyPage/commitCellWarmup.h"

#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/font.h"

#include <string>

namespace vantor::desktop {

namespace {

/** The printable ASCII characters: ids, dates, and most names and subjects. */
std::string printableAscii()
{
    std::string text;
    for (char c = ' '; c <= '~'; ++c)
        text += c;
    return text;
}

} // namespace

CommitCellWarmup::CommitCellWarmup(const Palette& palette)
    : m_palette(palette)
{
    const std::string text = printableAscii();
    for (const glimra::gfx::ScaledFont& font : commitCellFonts())
        m_glyphs.request(font, text);
    // The labels, headers, lists and fields around the table.
    for (const glimra::ui::Font& font : { uiFont(400, 11), uiFont(400, 11.5f), uiFont(700, 12), uiFont(400, 13) })
        m_glyphs.request(font.toScaledFont(), text);
}

CommitCellWarmup::~CommitCellWarmup() = default;

bool CommitCellWarmup::isKeptOnThisThread(const Palette& palette)
{
    if (!keepsCommitMarks(palette))
        return false;
    // "~" stands for the glyphs: few texts draw it, so it is among the first to go.
    for (const glimra::gfx::ScaledFont& font : commitCellFonts()) {
        if (!glimra::gfx::glyphsKeptOnThisThread(font, "~"))
            return false;
    }
    return true;
}

bool CommitCellWarmup::renderSome()
{
    constexpr std::size_t glyphsPerSlice = 64; // tens of microseconds each
    if (m_glyphs.render(glyphsPerSlice) > 0)
        return false;
    if (!m_marks)
        m_marks = renderCommitMarks(m_palette);
    return true;
}

bool CommitCellWarmup::adoptSome()
{
    constexpr std::size_t glyphsPerSlice = 256; // a microsecond or two each
    if (m_glyphs.adoptIntoThisThread(glyphsPerSlice) > 0)
        return false;
    if (m_marks)
        adoptCommitMarks(*m_marks);
    m_marks.reset();
    return true;
}

} // namespace vantor::desktop
