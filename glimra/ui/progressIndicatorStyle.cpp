/*
 * Draws a progress bar from back to front, so the fill covers the track and the outline stays
 * visible over both.
 */
#include "glimra/ui/progressIndicatorStyle.h"

#include "glimra/ui/styleSupport.h"

namespace glimra::ui {

using namespace styleSupport;

void ProgressIndicatorStyle::paint(gfx::Canvas* canvas, float width, float height, double value, double minimum,
    double maximum) const
{
    if (!canvas)
        return;
    drawRoundedOrPlain(*canvas, { 0, 0, width, height }, cornerRadius, fillPaint(trackColor, false));
    if (value > minimum && maximum - minimum > 0) {
        // Value 30 in 0 to 120 fills 50 of 200. Nothing limits the share here: ProgressIndicator
        // clamps the value beforehand.
        float filled = float((value - minimum) * double(width) / (maximum - minimum));
        drawRoundedOrPlain(*canvas, { 0, 0, filled, height }, cornerRadius, fillPaint(fillColor, false));
    }
    if (borderWidth > 0)
        strokeInside(*canvas, { 0, 0, width, height }, cornerRadius, borderColor, borderWidth, true);
}

} // namespace glimra::ui
