/*
 * Records an outline as two parallel lists, verbs and the points they consume, and reduces every
 * curve to cubics. Segment calls first make sure a contour is open, so a drawn segment always has
 * a point to start from. Closing a contour ends the current point but remembers where the contour
 * began, and the next segment reopens there. The shape helpers are built from these same calls,
 * and arcs and ovals share one routine that splits a sweep into short cubics.
 */
#include "glimra/gfx/path.h"

#include "glimra/gfx/matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glimra::gfx {

namespace {

// Control-point distance of a quarter circle drawn as one cubic.
constexpr float quarterKappa = 0.5522847498f;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

} // namespace

Path& Path::moveTo(float x, float y)
{
    m_verbs.push_back(PathVerb::Move);
    m_points.push_back({ x, y });
    m_contourStart = { x, y };
    m_hasCurrentPoint = true;
    return *this;
}

// After close() this reopens at the closed contour's start; on a new or reset path that start is
// the origin.
void Path::ensureStarted()
{
    if (!m_hasCurrentPoint)
        moveTo(m_contourStart.x, m_contourStart.y);
}

Path& Path::lineTo(float x, float y)
{
    ensureStarted();
    m_verbs.push_back(PathVerb::Line);
    m_points.push_back({ x, y });
    return *this;
}

Path& Path::quadTo(float cx, float cy, float x, float y)
{
    // Must come before back() is read: it guarantees a point exists and, after close(), that the
    // last one is the contour's start.
    ensureStarted();
    PointF p0 = m_points.back();
    // Degree elevation: the cubic with the same curve.
    return cubicTo(p0.x + 2.0f / 3.0f * (cx - p0.x), p0.y + 2.0f / 3.0f * (cy - p0.y), x + 2.0f / 3.0f * (cx - x),
        y + 2.0f / 3.0f * (cy - y), x, y);
}

Path& Path::cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    ensureStarted();
    m_verbs.push_back(PathVerb::Cubic);
    m_points.push_back({ c1x, c1y });
    m_points.push_back({ c2x, c2y });
    m_points.push_back({ x, y });
    return *this;
}

Path& Path::close()
{
    // With no open contour this does nothing, so closing twice adds a single Close verb.
    if (m_hasCurrentPoint) {
        m_verbs.push_back(PathVerb::Close);
        m_hasCurrentPoint = false; // the next segment starts again at the contour's start
    }
    return *this;
}

// Expects the current point to be at the start angle already, as only control and end points are
// added.
void Path::appendArcSegments(float cx, float cy, float rx, float ry, double start, double sweep)
{
    // Pieces span at most 90 degrees, where one cubic follows an ellipse closely: a sweep of 100
    // becomes two of 50. The small slack keeps rounding noise just above a multiple of 90 from
    // adding a piece.
    int segments = std::max(1, int(std::ceil(std::abs(sweep) / 90.0 - 1e-9)));
    double step = sweep / segments;
    // Handle length for one piece, as a fraction of the radius: about 0.5523 for 90 degrees. A
    // negative sweep makes it negative too, which turns the handles to the other direction.
    double k = 4.0 / 3.0 * std::tan(radians(step) / 4.0);
    double a0 = radians(start);
    for (int i = 0; i < segments; ++i) {
        double a1 = a0 + radians(step);
        double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        cubicTo(float(cx + rx * (c0 - k * s0)), float(cy + ry * (s0 + k * c0)), float(cx + rx * (c1 + k * s1)),
            float(cy + ry * (s1 - k * c1)), float(cx + rx * c1), float(cy + ry * s1));
        a0 = a1;
    }
}

Path& Path::arcTo(const RectF& oval, float startDegrees, float sweepDegrees, bool forceMoveTo)
{
    float cx = oval.centerX(), cy = oval.centerY();
    float rx = oval.width() * 0.5f, ry = oval.height() * 0.5f;
    double a = radians(startDegrees);
    float sx = float(cx + rx * std::cos(a)), sy = float(cy + ry * std::sin(a));
    // A closed path also starts a new contour here; lineTo would instead draw a line from the old
    // contour's start.
    if (forceMoveTo || m_verbs.empty() || !m_hasCurrentPoint)
        moveTo(sx, sy);
    else
        lineTo(sx, sy);
    if (sweepDegrees != 0)
        appendArcSegments(cx, cy, rx, ry, startDegrees, sweepDegrees);
    return *this;
}

Path& Path::addRect(const RectF& r)
{
    moveTo(r.left, r.top);
    lineTo(r.right, r.top);
    lineTo(r.right, r.bottom);
    lineTo(r.left, r.bottom);
    return close();
}

Path& Path::addRoundRect(const RectF& r, float rx, float ry)
{
    rx = std::max(0.0f, rx);
    ry = std::max(0.0f, ry);
    float w = std::abs(r.width()), h = std::abs(r.height());
    if (rx * 2 > w || ry * 2 > h) {
        // One factor for both radii keeps the corner's proportions. A 100 × 20 rectangle with
        // radii of 30 gets min(100/60, 20/60) = 1/3, so both become 10. The checks for zero avoid
        // dividing by it.
        float scale = std::min(rx > 0 ? w / (2 * rx) : 1.0f, ry > 0 ? h / (2 * ry) : 1.0f);
        rx *= scale;
        ry *= scale;
    }
    if (rx <= 0 || ry <= 0)
        return addRect(r);
    float kx = rx * quarterKappa, ky = ry * quarterKappa;
    float l = r.left, t = r.top, rt = r.right, b = r.bottom;
    moveTo(l + rx, t);
    lineTo(rt - rx, t);
    cubicTo(rt - rx + kx, t, rt, t + ry - ky, rt, t + ry);
    lineTo(rt, b - ry);
    cubicTo(rt, b - ry + ky, rt - rx + kx, b, rt - rx, b);
    lineTo(l + rx, b);
    cubicTo(l + rx - kx, b, l, b - ry + ky, l, b - ry);
    lineTo(l, t + ry);
    cubicTo(l, t + ry - ky, l + rx - kx, t, l + rx, t);
    return close();
}

Path& Path::addOval(const RectF& oval)
{
    float cx = oval.centerX(), cy = oval.centerY();
    float rx = oval.width() * 0.5f, ry = oval.height() * 0.5f;
    // The point at angle 0, where the arc pieces begin.
    moveTo(cx + rx, cy);
    appendArcSegments(cx, cy, rx, ry, 0, 360);
    return close();
}

Path& Path::addCircle(float cx, float cy, float radius)
{
    return addOval({ cx - radius, cy - radius, cx + radius, cy + radius });
}

Path& Path::addArc(const RectF& oval, float startDegrees, float sweepDegrees)
{
    if (std::abs(sweepDegrees) >= 360)
        return addOval(oval);
    return arcTo(oval, startDegrees, sweepDegrees, true);
}

// Leaves the fill rule as it was.
void Path::reset()
{
    m_verbs.clear();
    m_points.clear();
    m_contourStart = {};
    m_hasCurrentPoint = false;
}

RectF Path::bounds() const
{
    if (m_points.empty())
        return {};
    // Seeded from the first point rather than zero, so the origin is not pulled into the bounds.
    RectF out { m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y };
    for (const auto& p : m_points) {
        out.left = std::min(out.left, p.x);
        out.top = std::min(out.top, p.y);
        out.right = std::max(out.right, p.x);
        out.bottom = std::max(out.bottom, p.y);
    }
    return out;
}

Path Path::transformed(const Matrix& matrix) const
{
    Path out = *this;
    // Mapping the control points is enough, since an affine transform of a cubic is the cubic of
    // its transformed points.
    for (auto& p : out.m_points)
        p = matrix.map(p);
    // Without this, a segment added after close() would start from the untransformed position.
    out.m_contourStart = matrix.map(m_contourStart);
    return out;
}

Path Path::offset(float dx, float dy) const { return transformed(Matrix::translation(dx, dy)); }

} // namespace glimra::gfx
