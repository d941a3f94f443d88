#pragma once

#include "glimra/gfx/textBlob.h"

namespace glimra::ui {

/** Laid-out text: the glyph runs to draw from the baseline origin, and their total advance. */
struct ShapedText {
    gfx::TextBlob blob; // empty for text without glyphs
    float width = 0;    // sum of all advances in pixels, unrounded
};

} // namespace glimra::ui
