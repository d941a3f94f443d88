/*
 * Draws a horizontal rule across the widget's width, reading its colour at each paint.
 */
#include "desktop/kit/divider.h"

#include "desktop/kit/palette.h"
#include "glimra/gfx/canvas.h"

namespace vantor::desktop {

Divider::~Divider() = default;

void Divider::paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty)
{
    glimra::gfx::Paint line(currentPalette()[9]);
    line.setStyle(glimra::gfx::PaintStyle::Stroke);
    line.setStrokeWidth(1);
    // At y 0.5 the one-pixel stroke covers exactly 0 to 1; at y 0 half of it would fall outside
    // the widget.
    canvas->drawLine(0, 0.5f, float(width()), 0.5f, line);
}

} // namespace vantor::desktop
