#pragma once

// Internal to the canvas layer.

#include "glimra/gfx/textBlob.h"

#include <cairo.h>

namespace glimra::gfx {

struct TextBlob::Impl {
    std::vector<Run> runs;
    // Per run, the glyphs as Cairo draws them (built on first draw).
    std::vector<std::vector<cairo_glyph_t>> cairoGlyphs;

    const std::vector<cairo_glyph_t>& glyphsOf(std::size_t run);
};

} // namespace glimra::gfx
