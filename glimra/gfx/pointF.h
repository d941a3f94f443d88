#pragma once

namespace glimra::gfx {

/** A point in floating-point canvas coordinates. */
struct PointF {
    float x = 0;
    float y = 0;

    friend constexpr bool operator==(PointF, PointF) = default;
};

} // namespace glimra::gfx
