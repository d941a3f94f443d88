#pragma once

// Contrast between two colours as the WCAG defines it: 1 for equal colours,
// 21 for black on white. Text wants at least 4.5, large text and marks 3.
// And what of a window's picture changed visibly between two frames.

#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/color.h"
#include "glimra/common/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantor::test {

using glimra::gfx::contrastRatio;
using glimra::gfx::relativeLuminance;

/** A copy of the pixels: a window's picture is redrawn in place by the next frame. */
inline glimra::gfx::Bitmap frozen(const glimra::gfx::Bitmap& picture)
{
    glimra::gfx::Bitmap copy = glimra::gfx::Bitmap::allocate(picture.width(), picture.height());
    std::memcpy(copy.pixels(), picture.pixels(), std::size_t(picture.stride()) * std::size_t(picture.height()));
    return copy;
}

/** Pixels of `area` that changed with at least 3:1 contrast between the two pictures. */
inline int visiblyChanged(const glimra::gfx::Bitmap& before, const glimra::gfx::Bitmap& after, const glimra::ui::Rect& area)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += contrastRatio(before.pixel(x, y), after.pixel(x, y)) >= 3.0;
    return count;
}

} // namespace vantor::test
