/*
 * Converts a typeface's measures from font units to pixels and maps text to glyphs. Measuring
 * methods multiply by one factor, size over units per em, and give zeros when the typeface has no
 * data. Glyph ids come from the typeface and do not depend on the size.
 */
#include "glimra/gfx/scaledFont.h"

#include "glimra/gfx/typefaceImpl.h"
#include "glimra/gfx/utf8.h"

#include <algorithm>

namespace glimra::gfx {

// At size 12 with 1000 units per em the factor is 0.012, so an advance of 500 units becomes 6
// pixels.
float ScaledFont::scale() const
{
    auto* impl = m_typeface.impl();
    return impl ? m_size / float(impl->unitsPerEm) : 0.0f;
}

FontMetrics ScaledFont::metrics() const
{
    auto* impl = m_typeface.impl();
    if (!impl)
        return {};
    float s = scale();
    // The signs flip because y grows downwards here: an ascender of 800 and a descender of -200 at
    // 0.012 give -9.6 and 2.4.
    return { -impl->ascender * s, -impl->descender * s, impl->lineGap * s };
}

float ScaledFont::lineSpacing() const
{
    FontMetrics m = metrics();
    return m.descent - m.ascent + m.leading;
}

void ScaledFont::unicharsToGlyphs(std::span<const char32_t> codePoints, std::span<GlyphId> glyphs) const
{
    // The shorter span sets the count; entries beyond it stay untouched.
    std::size_t n = std::min(codePoints.size(), glyphs.size());
    for (std::size_t i = 0; i < n; ++i)
        glyphs[i] = m_typeface.glyphForChar(codePoints[i]);
}

void ScaledFont::glyphWidths(std::span<const GlyphId> glyphs, std::span<float> widths) const
{
    auto* impl = m_typeface.impl();
    std::size_t n = std::min(glyphs.size(), widths.size());
    float s = scale();
    for (std::size_t i = 0; i < n; ++i)
        widths[i] = impl ? impl->advance(glyphs[i]) * s : 0.0f;
}

RectF ScaledFont::glyphBounds(GlyphId glyph) const
{
    auto* impl = m_typeface.impl();
    if (!impl)
        return {};
    float s = scale();
    const RectF& b = impl->bounds(glyph);
    return { b.left * s, b.top * s, b.right * s, b.bottom * s };
}

float ScaledFont::measureText(std::string_view utf8, RectF* inkBounds) const
{
    auto* impl = m_typeface.impl();
    // Cleared before the early return, so the caller's old bounds never survive.
    if (inkBounds)
        *inkBounds = {};
    if (!impl)
        return 0;
    float s = scale();
    float x = 0;
    RectF ink;
    const char* pos = utf8.data();
    const char* end = pos + utf8.size();
    while (pos < end) {
        char32_t c = decodeUtf8(pos, end);
        const GlyphId glyph = m_typeface.glyphForChar(c);
        if (inkBounds) {
            const RectF& b = impl->bounds(glyph);
            if (!b.isEmpty())
                ink = ink.join({ x + b.left * s, b.top * s, x + b.right * s, b.bottom * s });
        }
        x += impl->advance(glyph) * s;
    }
    if (inkBounds)
        *inkBounds = ink;
    return x;
}

} // namespace glimra::gfx
