/*
 * Paints a slider back to front: track, filled part, shadow, thumb and outline. The value becomes
 * a fraction that sets both the end of the fill and the centre of the thumb, so the two stay
 * together in either orientation.
 */
#include "glimra/ui/sliderStyle.h"

#include "glimra/ui/styleSupport.h"

namespace glimra::ui {

using namespace styleSupport;

void SliderStyle::paint(gfx::Canvas* canvas, float width, float height, double value, double minimum,
    double maximum, int orientation) const
{
    if (!canvas)
        return;
    float r = thumbRadius, t = trackThickness;
    // An empty or crossed range gives 0, which also avoids a division by zero.
    float f = minimum < maximum ? float((value - minimum) / (maximum - minimum)) : 0.0f;
    float cx, cy, shadowDx = 0, shadowDy = 0;
    if (orientation == 0) {
        // At width 200 and radius 10 the usable length is 180, so f = 0.25 fills from 10 to 55 and
        // centres the thumb on 55.
        float usable = width - 2 * r;
        float top = height / 2 - t / 2, bottom = height / 2 + t / 2;
        canvas->drawRoundRect({ r, top, r + usable, bottom }, trackRadius, trackRadius, fillPaint(trackColor, false));
        if (f > 0)
            canvas->drawRoundRect({ r, top, r + f * usable, bottom }, trackRadius, trackRadius,
                fillPaint(fillColor, false));
        cx = r + f * usable;
        cy = height / 2;
        shadowDy = shadowOffset;
    } else {
        float usable = height - 2 * r;
        float left = width / 2 - t / 2, right = width / 2 + t / 2;
        canvas->drawRoundRect({ left, r, right, r + usable }, trackRadius, trackRadius, fillPaint(trackColor, false));
        if (f > 0)
            canvas->drawRoundRect({ left, r + usable - f * usable, right, r + usable }, trackRadius, trackRadius,
                fillPaint(fillColor, false));
        cx = width / 2;
        // y grows downwards, so the filled length is taken off the lower end: at height 200,
        // radius 10 and f = 0.25 this is 190 - 45 = 145.
        cy = r + usable - f * usable;
        shadowDx = shadowOffset;
    }
    canvas->drawCircle(cx + shadowDx, cy + shadowDy, r, fillPaint(shadowColor, true));
    canvas->drawCircle(cx, cy, r, fillPaint(thumbColor, true));
    // The radius shrinks by half the stroke so that the outline ends at the thumb's rim.
    if (thumbBorderWidth > 0)
        canvas->drawCircle(cx, cy, r - thumbBorderWidth / 2, strokePaint(thumbBorderColor, thumbBorderWidth, true));
}

} // namespace glimra::ui
