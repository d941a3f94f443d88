#pragma once

// Internal to the canvas layer.

#include "glimra/gfx/cairoHandles.h"
#include "glimra/gfx/image.h"

#include <functional>
#include <vector>

namespace glimra::gfx {

struct Image::Impl {
    CairoSurface surface;               // decoded pixels, ARGB32; null until decoded or when undecodable
    std::vector<std::uint8_t> storage;  // pixels the surface points into, when we own them
    std::function<CairoSurface()> decode; // pending decoder of an encoded image
    bool decodeAttempted = true;

    /** The pixels, decoding them first when needed; null when there are none. */
    cairo_surface_t* pixels();
};

} // namespace glimra::gfx
