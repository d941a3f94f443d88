/*
 * Draws a circle at the left edge, centred in the height, with its outline, the dot when checked,
 * and the label to its right.
 */
#include "glimra/ui/radioButtonStyle.h"

#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

namespace glimra::ui {

using namespace styleSupport;

void RadioButtonStyle::paint(const ButtonLook& button, gfx::Canvas* canvas) const
{
    if (!canvas)
        return;
    float h = float(button.size.height);
    auto [fill, label] = stateColors(button.state);
    float cx = circleRadius, cy = h / 2;
    canvas->drawCircle(cx, cy, circleRadius, fillPaint(fill, false));
    // The stroke straddles its path, so the radius shrinks by half of it: radius 10 with border 2
    // is stroked at 9 and covers 8 to 10.
    if (borderWidth > 0)
        canvas->drawCircle(cx, cy, circleRadius - borderWidth / 2, strokePaint(border, borderWidth, antiAlias));
    if (button.checked)
        canvas->drawCircle(cx, cy, dotRadius, fillPaint(dot, antiAlias));
    if (!button.text.empty())
        drawText(canvas, button.text, font, 2 * circleRadius + spacing, centredBaseline(fontMetrics(font), 0, h), label);
}

} // namespace glimra::ui
