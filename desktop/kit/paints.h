#pragma once

// The paints that the kit's and the pages' hand-drawn shapes share.

#include "glimra/gfx/paint.h"

#include <cstdint>

namespace vantor::desktop {

/** A fill of `color` with smooth edges. */
inline glimra::gfx::Paint antiAliasedPaint(std::uint32_t color)
{
    glimra::gfx::Paint paint(color);
    paint.setAntiAlias(true);
    return paint;
}

/** A smooth-edged stroke of `color`, `width` pixels wide. */
inline glimra::gfx::Paint antiAliasedStroke(std::uint32_t color, float width)
{
    glimra::gfx::Paint paint = antiAliasedPaint(color);
    paint.setStyle(glimra::gfx::PaintStyle::Stroke);
    paint.setStrokeWidth(width);
    return paint;
}

} // namespace vantor::desktop
