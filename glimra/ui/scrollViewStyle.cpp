/*
 * Draws a scroll bar as a track with a rounded thumb over it. The two public methods turn an
 * offset and a length along their own axis into a thumb rectangle, then paintBar picks the colour
 * and draws.
 */
#include "glimra/ui/scrollViewStyle.h"

#include "glimra/ui/styleSupport.h"

namespace glimra::ui {

using namespace styleSupport;

// Both callers return early on a null canvas, so it is used unchecked here.
void ScrollViewStyle::paintBar(gfx::Canvas* canvas, const Rect& bar, const gfx::RectF& thumbRect,
    bool thumbHovered, bool dragging) const
{
    if (hasAlpha(track))
        canvas->drawRect(rectF(bar), fillPaint(track, true));
    gfx::Color color = dragging ? thumbDragging : thumbHovered ? thumbHover : thumb;
    canvas->drawRoundRect(thumbRect, cornerRadius, cornerRadius, fillPaint(color, true));
}

void ScrollViewStyle::paintVerticalScrollbar(gfx::Canvas* canvas, const Rect& bar, float thumbOffset,
    float thumbLength, bool thumbHovered, bool dragging) const
{
    if (!canvas)
        return;
    // A bar 12 wide at x 100 with an inset of 2 gives a thumb from x 102 to 110; offset and length
    // are not clamped to the bar.
    gfx::RectF thumbRect = gfx::RectF::fromXYWH(float(bar.left) + inset, float(bar.top) + thumbOffset,
        float(bar.width()) - 2 * inset, thumbLength);
    paintBar(canvas, bar, thumbRect, thumbHovered, dragging);
}

void ScrollViewStyle::paintHorizontalScrollbar(gfx::Canvas* canvas, const Rect& bar, float thumbOffset,
    float thumbLength, bool thumbHovered, bool dragging) const
{
    if (!canvas)
        return;
    gfx::RectF thumbRect = gfx::RectF::fromXYWH(float(bar.left) + thumbOffset, float(bar.top) + inset, thumbLength,
        float(bar.height()) - 2 * inset);
    paintBar(canvas, bar, thumbRect, thumbHovered, dragging);
}

} // namespace glimra::ui
