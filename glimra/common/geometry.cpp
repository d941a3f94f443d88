/*
 * Formats points, sizes and rectangles as short text on a stream.
 */
#include "glimra/common/geometry.h"

#include <ostream>

namespace glimra::ui {

std::ostream& operator<<(std::ostream& out, Point p) { return out << '(' << p.x << ", " << p.y << ')'; }

std::ostream& operator<<(std::ostream& out, Size s) { return out << s.width << 'x' << s.height; }

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    // Edges, not a size: 10x5 at (2, 3) prints {2, 3, 12, 8}.
    return out << '{' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << '}';
}

} // namespace glimra::ui
