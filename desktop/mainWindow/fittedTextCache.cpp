/*
 * Remembers fitted texts between paints by marking each one requested and sweeping out the
 * unmarked.
 */
#include "desktop/mainWindow/fittedTextCache.h"

#include "glimra/ui/font.h"

namespace vantor::desktop {

const std::string& FittedTextCache::fitted(const std::string& text, const glimra::ui::Font& font, float maxWidth,
    WhenNothingFits rule)
{
    Key key { text, font.family, font.weight, font.width, font.slant, font.size, maxWidth, rule };
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        found = m_entries.emplace(std::move(key), Entry { fitTextToWidth(text, font, maxWidth, rule) }).first;
    found->second.asked = true;
    // The reference points into a map node, so later insertions leave it valid, but endPaint() may
    // erase it.
    return found->second.fitted;
}

void FittedTextCache::endPaint()
{
    std::erase_if(m_entries, [](const auto& entry) { return !entry.second.asked; });
    // Clearing the marks makes each survivor earn its place again in the next paint.
    for (auto& [key, entry] : m_entries)
        entry.asked = false;
}

} // namespace vantor::desktop
