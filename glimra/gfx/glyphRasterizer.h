#pragma once

// Internal to the canvas layer: renders one glyph image with FreeType.

#include "glimra/gfx/glyphCache.h"
#include "glimra/gfx/typefaceImpl.h"

namespace glimra::gfx {

/**
 * Renders `key.glyph` of the typeface at `key.size` device pixels, shifted
 * right by `key.phase` / `subpixelPhases` of a pixel. Outlines get light
 * hinting: stems and heights snap vertically, nothing moves horizontally, so
 * the glyph sits exactly where its fractional position says. Edges are grey
 * anti-aliased, or hard when `key.antiAlias` is false. Faces with bitmap
 * strikes only (colour emoji) give colour images scaled from their strike.
 * An empty image when the glyph has no ink or cannot be rendered.
 */
GlyphImage rasterizeGlyph(Typeface::Impl& typeface, const GlyphKey& key);

/** The cached image of the glyph, rendered on a miss. */
std::shared_ptr<const GlyphImage> cachedGlyph(Typeface::Impl& typeface, const GlyphKey& key);

} // namespace glimra::gfx
