#pragma once

// Internal to the canvas layer: owning handles of Cairo objects.

#include <cairo.h>

#include <memory>

namespace glimra::gfx {

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoPatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct CairoContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoPattern = std::unique_ptr<cairo_pattern_t, CairoPatternDeleter>;
using CairoContext = std::unique_ptr<cairo_t, CairoContextDeleter>;

/** A surface handle that shares the caller's reference. */
inline CairoSurface shareSurface(cairo_surface_t* s) { return CairoSurface(cairo_surface_reference(s)); }

} // namespace glimra::gfx
