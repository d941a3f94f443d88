#pragma once

// Internal to the canvas layer.

#include "glimra/gfx/cairoHandles.h"

namespace glimra::gfx {

/**
 * A text run's coverage, gathered once for one placement of the blob's origin
 * within its pixel and one scale. Every frame draws the same blob at the same
 * fractions, so later draws composite this mask without touching the glyphs.
 * Colour glyphs are not in it; `hasColor` says the run has some.
 */
struct RunMask {
    bool valid = false;
    double fractionX = 0, fractionY = 0, scale = 0; // what the mask was gathered for
    int left = 0, top = 0;                          // its top-left relative to the origin's pixel
    CairoSurface coverage;                          // A8; null when the run has no coverage glyphs
    bool hasColor = false;
    double tooLargeAtScale = 0; // the whole run's mask was too large to keep at this scale
};

} // namespace glimra::gfx
