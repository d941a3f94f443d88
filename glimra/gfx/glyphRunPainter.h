#pragma once

// Internal to the canvas layer: draws a text run from cached glyph images.

#include "glimra/gfx/rectF.h"
#include "glimra/gfx/runMask.h"
#include "glimra/gfx/textBlob.h"

#include <cairo.h>

#include <cstdint>

namespace glimra::gfx {

/**
 * Whether the run, drawn under `toDevice` (user space to device pixels), can
 * be drawn from glyph images: the transform is a translation with at most a
 * uniform positive scale, and the glyphs are of a size worth caching. Other
 * runs (rotated, skewed, huge) are drawn by Cairo from outlines.
 */
bool drawsWithGlyphImages(const TextBlob::Run& run, const cairo_matrix_t& toDevice);

/**
 * Draws the run from glyph images. Each glyph's device x is rounded to the
 * nearest sub-pixel phase and its baseline to a whole pixel. The coverage
 * glyphs are gathered into one alpha mask, composited through the source and
 * operator already set on `cr`; colour glyphs (emoji) are painted as they
 * are, at `alpha`. With `kept`, the run's mask is kept there and reused while
 * the origin's fractions and the scale stay the same; without, only the part
 * inside `deviceClip` is gathered, for this draw.
 */
void paintGlyphRun(cairo_t* cr, const TextBlob::Run& run, const cairo_matrix_t& toDevice, const RectF& deviceClip,
    std::uint8_t alpha, RunMask* kept);

} // namespace glimra::gfx
