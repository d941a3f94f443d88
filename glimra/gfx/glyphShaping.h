#pragma once

// Text shaped by HarfBuzz in one typeface: what a script that joins, reorders
// or stacks its letters (Arabic, Devanagari, marks over Latin letters, emoji
// sequences) needs, and right-to-left runs with their mirrored brackets. The
// framework's layout asks for it only for such runs; other text is one glyph
// per character at its advance.

#include "glimra/gfx/glyphId.h"
#include "glimra/gfx/scaledFont.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace glimra::gfx {

/** One glyph as the shaper placed it, in pixels at the font's size. */
struct ShapedGlyph {
    GlyphId glyph = 0;
    std::uint32_t cluster = 0; // byte offset in the text of the first character it draws
    float advance = 0;
    float offsetX = 0;
    float offsetY = 0; // from the baseline, downwards
};

/** A piece of a text that one typeface draws in one direction and one script. */
struct ShapingRun {
    std::size_t start = 0; // bytes of the whole text
    std::size_t length = 0;
    bool rightToLeft = false;
    std::uint32_t script = 0; // an ISO 15924 tag as HarfBuzz spells it; 0 lets the shaper guess
};

/**
 * Shapes `run` of the UTF-8 `text` in `font`: the text around the run is
 * context (an Arabic letter joins the one beyond its run). Appends the glyphs
 * to `out` in the order they are drawn, left to right, each with the byte
 * offset of the character it starts from; a right-to-left run comes out
 * reversed and with its brackets mirrored. Nothing for an empty typeface.
 * Any thread.
 */
void shapeGlyphs(const ScaledFont& font, std::string_view text, const ShapingRun& run, std::vector<ShapedGlyph>& out);

} // namespace glimra::gfx
