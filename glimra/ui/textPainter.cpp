/*
 * Measures and draws text along two paths. textAdvance, textInkBounds and drawText go through
 * layoutForPainting to the shared cache, while TextMeasurer keeps a converted font and asks the
 * installed collection for fallback faces itself. Both look up TextResources::current() on each
 * call, so a measurer follows whichever resources are installed at that moment.
 */
#include "glimra/ui/textPainter.h"

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/utf8.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/complexTextLayout.h"
#include "glimra/ui/font.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/textLayout.h"
#include "glimra/ui/textLayoutCache.h"
#include "glimra/ui/textResources.h"

namespace glimra::ui {

ShapedText layoutForPainting(std::string_view text, const Font& font)
{
    auto* resources = TextResources::current();
    // The default result holds an empty blob: drawText skips it, but textInkBounds still asks it
    // for its bounds.
    if (!resources || text.empty())
        return {};
    return resources->layoutCache().blobWithWidth(text, font);
}

float textAdvance(std::string_view text, const Font& font) { return layoutForPainting(text, font).width; }

gfx::RectF textInkBounds(std::string_view text, const Font& font)
{
    return layoutForPainting(text, font).blob.inkBounds();
}

gfx::FontMetrics fontMetrics(const Font& font) { return font.toScaledFont().metrics(); }

void drawText(gfx::Canvas* canvas, std::string_view text, const Font& font, float x, float baseline, gfx::Color color)
{
    if (!canvas)
        return;
    ShapedText shaped = layoutForPainting(text, font);
    if (shaped.blob)
        canvas->drawTextBlob(shaped.blob, x, baseline, gfx::Paint(color));
}

TextMeasurer::TextMeasurer(const Font& font)
    : m_font(font.toScaledFont())
    , m_style(font.fontStyle())
{
}

TextMeasurer::TextMeasurer(const gfx::ScaledFont& font)
    : m_font(font)
    , m_style(font.typeface().style())
{
}

float TextMeasurer::advance(std::string_view utf8) const
{
    auto* resources = TextResources::current();
    if (needsComplexLayout(utf8)) // joined, reordered and combined as drawn, not a character at a time
        return layoutComplexText(utf8, m_font, m_style, resources ? &resources->fonts() : nullptr, false).shaped.width;
    float total = 0;
    const char* pos = utf8.data();
    const char* end = pos + utf8.size();
    while (pos < end) {
        char32_t c = gfx::decodeUtf8(pos, end);
        if (c == 0)
            break; // the text ends at its first NUL, as it is laid out and drawn
        // The copy takes the fallback face, so m_font keeps the requested one that each lookup
        // starts from. Without resources the character is measured in the requested face.
        gfx::ScaledFont font = m_font;
        if (resources)
            font.setTypeface(resources->fonts().fallbackTypeface(m_font.typeface(), m_style, c));
        gfx::GlyphId glyph = font.typeface().glyphForChar(c);
        float width = 0;
        font.glyphWidths({ &glyph, 1 }, { &width, 1 });
        total += width;
    }
    return total;
}

LaidOutLine TextMeasurer::layout(std::string_view utf8) const
{
    auto* resources = TextResources::current();
    return layoutLine(utf8, m_font, m_style, resources ? &resources->fonts() : nullptr);
}

float TextMeasurer::lineHeight() const
{
    gfx::FontMetrics m = m_font.metrics();
    // Ascent is negative, so subtracting it adds: ascent -12 and descent 4 give 16. Leading is
    // left out.
    return m.descent - m.ascent;
}

float centredBaseline(const gfx::FontMetrics& metrics, float top, float height)
{
    // With ascent -12, descent 4, top 10 and height 20, the spare 4 is halved and the baseline
    // falls at 10 + 2 + 12 = 24.
    return top + (height - (metrics.descent - metrics.ascent)) / 2 - metrics.ascent;
}

} // namespace glimra::ui
