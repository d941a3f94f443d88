#pragma once

// Internal to the canvas layer.

#include "glimra/gfx/runMask.h"
#include "glimra/gfx/textBlob.h"

#include <cairo.h>

namespace glimra::gfx {

struct TextBlob::Impl {
    std::vector<Run> runs;
    // Per run, the glyphs as Cairo draws them (built on first draw).
    std::vector<std::vector<cairo_glyph_t>> cairoGlyphs;
    // Per run, its coverage as last drawn from glyph images (made on first draw).
    std::vector<RunMask> runMasks;

    const std::vector<cairo_glyph_t>& glyphsOf(std::size_t run);
    RunMask& runMaskOf(std::size_t run);
};

} // namespace glimra::gfx
