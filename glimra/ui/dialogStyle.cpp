/*
 * Paints a dialog's fill first and its outline second, so that the stroke stays on top; without a
 * canvas it does nothing.
 */
#include "glimra/ui/dialogStyle.h"

#include "glimra/ui/styleSupport.h"

namespace glimra::ui {

using namespace styleSupport;

void DialogStyle::paint(Size dialogSize, gfx::Canvas* canvas, const Rect& dirty) const
{
    if (!canvas)
        return;
    drawRoundedOrPlain(*canvas, rectF(dirty), cornerRadius, fillPaint(background, true));
    if (borderWidth > 0) {
        // Taken from the dialog's size, not from dirty, so a partial repaint strokes the same
        // outline.
        gfx::RectF whole { 0, 0, float(dialogSize.width), float(dialogSize.height) };
        drawRoundedOrPlain(*canvas, whole, cornerRadius, strokePaint(borderColor, borderWidth, true));
    }
}

} // namespace glimra::ui
