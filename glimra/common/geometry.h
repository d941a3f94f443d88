#pragma once

// Geometry in device pixels: Point, Size and Rect. A widget's own coordinates
// start at its top-left corner; Rect is half-open: a point lies inside when
// left <= x < right and top <= y < bottom.

#include <algorithm>
#include <cstdint>
#include <iosfwd>

namespace glimra::ui {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend constexpr bool operator==(Point, Point) = default;
    friend constexpr Point operator+(Point a, Point b) { return { a.x + b.x, a.y + b.y }; }
    friend constexpr Point operator-(Point a, Point b) { return { a.x - b.x, a.y - b.y }; }
    constexpr Point& operator+=(Point other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    constexpr Point& operator-=(Point other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
};

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend constexpr bool operator==(Size, Size) = default;
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    /** The rectangle at (x, y) of that size, normalised so that a negative size extends left or up. */
    static constexpr Rect fromXYWH(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    {
        return Rect { x, y, x + width, y + height }.normalized();
    }
    static constexpr Rect fromPointSize(Point topLeft, Size size)
    {
        return fromXYWH(topLeft.x, topLeft.y, size.width, size.height);
    }

    constexpr std::int32_t width() const { return right - left; }
    constexpr std::int32_t height() const { return bottom - top; }
    constexpr Size size() const { return { width(), height() }; }
    constexpr Point topLeft() const { return { left, top }; }
    constexpr bool isEmpty() const { return width() <= 0 || height() <= 0; }

    constexpr bool contains(Point p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }

    /** Overlap with a positive area. */
    constexpr bool intersects(const Rect& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }

    /** Overlap or a shared edge: rectangles that only touch still meet. */
    constexpr bool meets(const Rect& other) const
    {
        return !(other.left > right || other.right < left || other.top > bottom || other.bottom < top);
    }

    /** The common part; empty (right = left or bottom = top) when the two are apart or only touch. */
    constexpr Rect intersected(const Rect& other) const
    {
        Rect r { std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom) };
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
        return r;
    }

    /** The smallest rectangle holding both; an empty rectangle adds nothing. */
    constexpr Rect united(const Rect& other) const
    {
        if (other.isEmpty())
            return *this;
        if (isEmpty())
            return other;
        return { std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom) };
    }

    constexpr Rect translated(Point offset) const
    {
        return { left + offset.x, top + offset.y, right + offset.x, bottom + offset.y };
    }

    /** Smaller coordinate first on each axis. */
    constexpr Rect normalized() const
    {
        return { std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom) };
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// For test failure messages and log lines.
std::ostream& operator<<(std::ostream& out, Point p);
std::ostream& operator<<(std::ostream& out, Size s);
std::ostream& operator<<(std::ostream& out, const Rect& r);

} // namespace glimra::ui
