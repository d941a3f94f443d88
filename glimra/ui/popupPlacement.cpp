#include "glimra/ui/popupPlacement.h"

#include <algorithm>

namespace glimra::ui {

namespace {

struct Span {
    int start = 0;
    int length = 0;
};

// A span of `length` inside [low, high), as near `start` as it can lie; from `low` where it is longer.
int startInside(int start, int length, int low, int high)
{
    return length >= high - low ? low : std::clamp(start, low, high - length);
}

// Forward from `at` where it fits before `high`, else backward to `at` where that fits after `low`,
// else moved inside; cut to [low, high) where longer.
Span spanFrom(int at, int length, int low, int high)
{
    if (length >= high - low)
        return { low, high - low };
    if (at + length <= high)
        return { std::max(at, low), length };
    if (at - length >= low)
        return { at - length, length };
    return { high - length, length };
}

Rect rectOf(Span across, Span down) { return Rect::fromXYWH(across.start, down.start, across.length, down.length); }

} // namespace

Rect placeAtPoint(Point point, Size size, const Rect& area)
{
    if (area.isEmpty())
        return Rect::fromPointSize(point, size);
    return rectOf(spanFrom(point.x, size.width, area.left, area.right),
        spanFrom(point.y, size.height, area.top, area.bottom));
}

Rect placeBeside(const Rect& beside, int top, Size size, const Rect& area)
{
    if (area.isEmpty())
        return Rect::fromPointSize({ beside.right, top }, size);
    Span across { beside.right, size.width };
    if (size.width >= area.width())
        across = { area.left, area.width() };
    else if (beside.right + size.width > area.right) {
        if (beside.left - size.width >= area.left)
            across.start = beside.left - size.width;
        else
            across.start = area.right - beside.right >= beside.left - area.left ? area.right - size.width : area.left;
    }
    Span down { startInside(top, size.height, area.top, area.bottom), std::min(size.height, area.height()) };
    return rectOf(across, down);
}

Rect movedInside(const Rect& rect, const Rect& area)
{
    if (area.isEmpty())
        return rect;
    return Rect::fromPointSize({ startInside(rect.left, rect.width(), area.left, area.right),
                                   startInside(rect.top, rect.height(), area.top, area.bottom) },
        rect.size());
}

} // namespace glimra::ui
