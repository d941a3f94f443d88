/*
 * Builds rotations, bounds transformed rectangles and inverts affine transforms. Intermediate
 * results that lose precision easily are computed in double and narrowed to float at the end.
 */
#include "glimra/gfx/matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glimra::gfx {

Matrix Matrix::rotation(float degrees)
{
    // Exact values at right angles keep rotated pixel grids aligned.
    double turns = std::fmod(double(degrees), 360.0);
    // fmod keeps the sign of its argument, so -90 becomes 270 here and still meets the exact cases
    // below.
    if (turns < 0)
        turns += 360.0;
    double c, s;
    if (turns == 0) {
        c = 1, s = 0;
    } else if (turns == 90) {
        c = 0, s = 1;
    } else if (turns == 180) {
        c = -1, s = 0;
    } else if (turns == 270) {
        c = 0, s = -1;
    } else {
        double radians = turns * std::numbers::pi / 180.0;
        c = std::cos(radians);
        s = std::sin(radians);
    }
    return { float(c), float(-s), 0, float(s), float(c), 0 };
}

RectF Matrix::mapRect(const RectF& r) const
{
    // All four corners are needed: under rotation or skew any of them can become an extreme.
    PointF corners[4] = { map({ r.left, r.top }), map({ r.right, r.top }), map({ r.right, r.bottom }),
        map({ r.left, r.bottom }) };
    RectF out { corners[0].x, corners[0].y, corners[0].x, corners[0].y };
    for (const auto& p : corners) {
        out.left = std::min(out.left, p.x);
        out.top = std::min(out.top, p.y);
        out.right = std::max(out.right, p.x);
        out.bottom = std::max(out.bottom, p.y);
    }
    return out;
}

std::optional<Matrix> Matrix::inverted() const
{
    double det = double(scaleX) * scaleY - double(skewX) * skewY;
    if (det == 0 || !std::isfinite(det))
        return std::nullopt;
    // Inverts the 2×2 part, then sends the translation back through it. Scaling by 2 with
    // translateX 10 has determinant 4, giving scaleX 0.5 and translateX (0 - 2 * 10) / 4 = -5.
    double inv = 1.0 / det;
    Matrix m;
    m.scaleX = float(scaleY * inv);
    m.skewX = float(-skewX * inv);
    m.skewY = float(-skewY * inv);
    m.scaleY = float(scaleX * inv);
    m.translateX = float((double(skewX) * translateY - double(scaleY) * translateX) * inv);
    m.translateY = float((double(skewY) * translateX - double(scaleX) * translateY) * inv);
    return m;
}

} // namespace glimra::gfx
