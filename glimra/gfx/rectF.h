#pragma once

#include <algorithm>

namespace glimra::gfx {

/** A rectangle in floating-point canvas coordinates; right and bottom are exclusive edges. */
struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    static constexpr RectF fromXYWH(float x, float y, float width, float height)
    {
        return { x, y, x + width, y + height };
    }

    constexpr float width() const { return right - left; }
    constexpr float height() const { return bottom - top; }
    constexpr float centerX() const { return (left + right) * 0.5f; }
    constexpr float centerY() const { return (top + bottom) * 0.5f; }
    /** True when the rectangle covers no area (also when it is inverted). */
    constexpr bool isEmpty() const { return !(left < right && top < bottom); }

    constexpr RectF offset(float dx, float dy) const { return { left + dx, top + dy, right + dx, bottom + dy }; }
    /** Moves every edge inwards by dx and dy; negative values grow the rectangle. */
    constexpr RectF inset(float dx, float dy) const { return { left + dx, top + dy, right - dx, bottom - dy }; }
    constexpr bool contains(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr bool intersects(const RectF& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    /** The common area; empty (all zero) when the two do not meet. */
    constexpr RectF intersect(const RectF& o) const
    {
        if (!intersects(o))
            return {};
        return { std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom) };
    }
    /** The smallest rectangle holding both; an empty operand is ignored. */
    constexpr RectF join(const RectF& o) const
    {
        if (o.isEmpty())
            return *this;
        if (isEmpty())
            return o;
        return { std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom) };
    }

    friend constexpr bool operator==(const RectF&, const RectF&) = default;
};

} // namespace glimra::gfx
