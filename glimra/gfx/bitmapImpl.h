#pragma once

// Internal to the canvas layer.

#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/cairoHandles.h"

namespace glimra::gfx {

struct Bitmap::Impl {
    CairoSurface surface; // CAIRO_FORMAT_ARGB32 image surface
};

/** Unpremultiplies one native ARGB32 pixel value into 0xAARRGGBB. */
Color unpremultiply(std::uint32_t pixel);

} // namespace glimra::gfx
