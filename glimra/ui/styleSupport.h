#pragma once

// Small drawing helpers shared by the style painters.

#include "glimra/common/geometry.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/color.h"
#include "glimra/gfx/paint.h"
#include "glimra/gfx/rectF.h"

namespace glimra::ui::styleSupport {

inline gfx::RectF rectF(const Rect& r)
{
    return { float(r.left), float(r.top), float(r.right), float(r.bottom) };
}

/** True when the colour's alpha byte is not 0: the colour is set. */
constexpr bool hasAlpha(gfx::Color c) { return (c >> 24) != 0; }

inline gfx::Paint fillPaint(gfx::Color color, bool antiAlias)
{
    gfx::Paint paint(color);
    paint.setAntiAlias(antiAlias);
    return paint;
}

inline gfx::Paint strokePaint(gfx::Color color, float width, bool antiAlias)
{
    gfx::Paint paint(color);
    paint.setStyle(gfx::PaintStyle::Stroke);
    paint.setStrokeWidth(width);
    paint.setAntiAlias(antiAlias);
    return paint;
}

/** A rounded rectangle when radius > 0, else a plain one. */
inline void drawRoundedOrPlain(gfx::Canvas& canvas, const gfx::RectF& rect, float radius, const gfx::Paint& paint)
{
    if (radius > 0)
        canvas.drawRoundRect(rect, radius, radius, paint);
    else
        canvas.drawRect(rect, paint);
}

/** A border of `width` drawn inside the shape: stroked on the rectangle inset by half the width. */
inline void strokeInside(gfx::Canvas& canvas, const gfx::RectF& rect, float radius, gfx::Color color, float width,
    bool antiAlias)
{
    drawRoundedOrPlain(canvas, rect.inset(width / 2, width / 2), radius, strokePaint(color, width, antiAlias));
}

/** The width of the keyboard-focus ring. */
inline constexpr float focusRingWidth = 2;

/**
 * The keyboard-focus ring: a line of `focusRingWidth` just inside `rect`,
 * anti-aliased. Nothing when the colour is not set.
 */
inline void drawFocusRing(gfx::Canvas& canvas, const gfx::RectF& rect, float radius, gfx::Color color)
{
    if (hasAlpha(color))
        strokeInside(canvas, rect, radius, color, focusRingWidth, true);
}

} // namespace glimra::ui::styleSupport
