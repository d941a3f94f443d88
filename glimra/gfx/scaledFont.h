#pragma once

#include "glimra/gfx/fontMetrics.h"
#include "glimra/gfx/glyphId.h"
#include "glimra/gfx/rectF.h"
#include "glimra/gfx/typeface.h"

#include <span>
#include <string_view>

namespace glimra::gfx {

enum class FontEdging : unsigned char { Alias, AntiAlias };

/**
 * A typeface at a size in pixels: what the canvas needs to measure and draw
 * glyphs. A small value; copies are independent. The UI's font description,
 * `glimra::ui::Font`, turns into one of these through `Font::toScaledFont`.
 * With an empty typeface there are no glyphs, every measure is 0 and nothing
 * is drawn.
 */
class ScaledFont {
public:
    ScaledFont() = default;
    ScaledFont(Typeface typeface, float size)
        : m_typeface(std::move(typeface))
        , m_size(size)
    {
    }

    const Typeface& typeface() const { return m_typeface; }
    void setTypeface(Typeface typeface) { m_typeface = std::move(typeface); }
    float size() const { return m_size; }
    void setSize(float size) { m_size = size; }
    FontEdging edging() const { return m_edging; }
    void setEdging(FontEdging edging) { m_edging = edging; }
    /** Glyph positions keep their fractions (on by default). */
    bool isSubpixel() const { return m_subpixel; }
    void setSubpixel(bool on) { m_subpixel = on; }

    FontMetrics metrics() const;
    /** The line spacing: descent − ascent + leading. */
    float lineSpacing() const;

    /** One glyph per code point, 0 where the typeface has none. */
    void unicharsToGlyphs(std::span<const char32_t> codePoints, std::span<GlyphId> glyphs) const;
    /** The advance width of each glyph in pixels. */
    void glyphWidths(std::span<const GlyphId> glyphs, std::span<float> widths) const;
    /** The ink bounds of one glyph relative to its origin on the baseline. */
    RectF glyphBounds(GlyphId glyph) const;

    /**
     * The advance width of UTF-8 text laid out in this font alone, one glyph per
     * code point; also its ink bounds relative to the baseline origin when asked
     * (empty for text without ink, such as spaces).
     */
    float measureText(std::string_view utf8, RectF* inkBounds = nullptr) const;

    friend bool operator==(const ScaledFont&, const ScaledFont&) = default;

private:
    float scale() const;

    Typeface m_typeface;
    float m_size = 12;
    FontEdging m_edging = FontEdging::AntiAlias;
    bool m_subpixel = true;
};

} // namespace glimra::gfx
