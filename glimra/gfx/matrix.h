#pragma once

#include "glimra/gfx/pointF.h"
#include "glimra/gfx/rectF.h"

#include <optional>

namespace glimra::gfx {

/**
 * An affine transform. A point (x, y) maps to
 *   (scaleX·x + skewX·y + translateX, skewY·x + scaleY·y + translateY).
 * Angles are in degrees and turn clockwise on screen (y grows downwards).
 */
class Matrix {
public:
    float scaleX = 1;
    float skewX = 0;
    float translateX = 0;
    float skewY = 0;
    float scaleY = 1;
    float translateY = 0;

    static constexpr Matrix identity() { return {}; }
    static constexpr Matrix translation(float dx, float dy) { return { 1, 0, dx, 0, 1, dy }; }
    static constexpr Matrix scaling(float sx, float sy) { return { sx, 0, 0, 0, sy, 0 }; }
    static Matrix rotation(float degrees);

    /** The transform that applies `inner` first, then this one. */
    constexpr Matrix operator*(const Matrix& inner) const
    {
        return {
            scaleX * inner.scaleX + skewX * inner.skewY,
            scaleX * inner.skewX + skewX * inner.scaleY,
            scaleX * inner.translateX + skewX * inner.translateY + translateX,
            skewY * inner.scaleX + scaleY * inner.skewY,
            skewY * inner.skewX + scaleY * inner.scaleY,
            skewY * inner.translateX + scaleY * inner.translateY + translateY,
        };
    }

    constexpr PointF map(PointF p) const
    {
        return { scaleX * p.x + skewX * p.y + translateX, skewY * p.x + scaleY * p.y + translateY };
    }
    /** The bounds of the four mapped corners. */
    RectF mapRect(const RectF& r) const;

    constexpr bool isIdentity() const { return *this == Matrix {}; }
    /** True when the transform only moves (no scale, rotation or skew). */
    constexpr bool isTranslate() const { return scaleX == 1 && scaleY == 1 && skewX == 0 && skewY == 0; }
    /** The inverse, or nothing for a singular transform. */
    std::optional<Matrix> inverted() const;

    friend constexpr bool operator==(const Matrix&, const Matrix&) = default;
};

} // namespace glimra::gfx
