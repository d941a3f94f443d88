/*
 * Picks the display nearest to a point, and centres a rectangle and fits it to a display, treating
 * the two axes separately.
 */
#include "glimra/ui/displayBounds.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace glimra::ui {

namespace {

std::int64_t squaredDistance(const Rect& rect, Point point)
{
    // The right edge is exclusive: with left 0 and right 1920, x 1919 gives 0 and x 1920 gives 1.
    // The 64-bit type keeps the squares from overflowing int.
    const std::int64_t dx = std::max({ rect.left - point.x, 0, point.x - (rect.right - 1) });
    const std::int64_t dy = std::max({ rect.top - point.y, 0, point.y - (rect.bottom - 1) });
    return dx * dx + dy * dy;
}

// Where a span of `length` starting at `start` lies within [low, high): moved inside, its length cut to fit.
std::pair<int, int> fitSpan(int start, int length, int low, int high)
{
    length = std::min(length, high - low);
    // The length is cut first, since clamp needs low <= high - length. In [0, 1920), start 1800
    // with length 400 moves to 1520.
    start = std::clamp(start, low, high - length);
    return { start, length };
}

} // namespace

Rect displayNearest(std::span<const Rect> displays, Point point)
{
    Rect nearest;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const Rect& display : displays) {
        if (display.isEmpty())
            continue;
        // Strictly less, so that of equally near displays the earlier one wins.
        if (const std::int64_t distance = squaredDistance(display, point); distance < best) {
            best = distance;
            nearest = display;
        }
    }
    return nearest;
}

Rect centredWithin(const Rect& area, Size size, const Rect& display)
{
    int left = area.left + (area.width() - size.width) / 2;
    int top = area.top + (area.height() - size.height) / 2;
    if (display.isEmpty())
        return Rect::fromPointSize({ left, top }, size);
    const auto [x, width] = fitSpan(left, size.width, display.left, display.right);
    const auto [y, height] = fitSpan(top, size.height, display.top, display.bottom);
    return Rect::fromXYWH(x, y, width, height);
}

} // namespace glimra::ui
