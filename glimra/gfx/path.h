#pragma once

#include "glimra/gfx/pointF.h"
#include "glimra/gfx/rectF.h"

#include <cstdint>
#include <vector>

namespace glimra::gfx {

class Matrix;

enum class PathVerb : std::uint8_t {
    Move,  // one point
    Line,  // one point
    Cubic, // two control points, then the end point
    Close, // no point
};

/** Which inside rule a filled path uses. */
enum class FillRule : std::uint8_t { Winding, EvenOdd };

/**
 * A geometric outline of straight and cubic segments, in canvas coordinates.
 * Quadratic segments, arcs, ovals and rounded corners are stored as cubics.
 * Angles are in degrees, 0 at the right and growing clockwise on screen.
 */
class Path {
public:
    Path& moveTo(float x, float y);
    /** Starts at the origin when the path has no current point. */
    Path& lineTo(float x, float y);
    Path& quadTo(float cx, float cy, float x, float y);
    Path& cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    /**
     * Appends the arc of the ellipse inscribed in `oval` from `startDegrees`
     * over `sweepDegrees`. It is joined to the current point by a line unless
     * the path is empty or `forceMoveTo` is set.
     */
    Path& arcTo(const RectF& oval, float startDegrees, float sweepDegrees, bool forceMoveTo);
    Path& close();

    Path& addRect(const RectF& rect);
    /** Radii larger than half the rectangle are scaled down together, as CSS does. */
    Path& addRoundRect(const RectF& rect, float rx, float ry);
    Path& addOval(const RectF& oval);
    Path& addCircle(float cx, float cy, float radius);
    /** A separate contour; a sweep of 360 or more gives the closed ellipse. */
    Path& addArc(const RectF& oval, float startDegrees, float sweepDegrees);

    void reset();
    bool isEmpty() const { return m_verbs.empty(); }
    /** The bounds of every point, control points included. */
    RectF bounds() const;
    Path transformed(const Matrix& matrix) const;
    Path offset(float dx, float dy) const;

    FillRule fillRule() const { return m_fillRule; }
    void setFillRule(FillRule rule) { m_fillRule = rule; }

    const std::vector<PathVerb>& verbs() const { return m_verbs; }
    const std::vector<PointF>& points() const { return m_points; }

private:
    void ensureStarted();
    void appendArcSegments(float cx, float cy, float rx, float ry, double start, double sweep);

    std::vector<PathVerb> m_verbs;
    std::vector<PointF> m_points;
    PointF m_contourStart;
    bool m_hasCurrentPoint = false;
    FillRule m_fillRule = FillRule::Winding;
};

} // namespace glimra::gfx
