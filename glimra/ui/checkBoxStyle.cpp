/*
 * Paints a check box from a ButtonLook in one pass: fill and border, focus ring, check mark, then
 * label, each drawn over what came before. The box is a boxSize square at the left edge, centred
 * in the height, and the other parts are placed from it.
 */
#include "glimra/ui/checkBoxStyle.h"

#include "glimra/gfx/path.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

namespace glimra::ui {

using namespace styleSupport;

void CheckBoxStyle::paint(const ButtonLook& box, gfx::Canvas* canvas) const
{
    if (!canvas)
        return;
    float h = float(box.size.height);
    float top = (h - boxSize) / 2;
    gfx::RectF square { 0, top, boxSize, top + boxSize };
    auto [fill, label] = stateColors(box.state);
    // A checkedBackground without alpha, such as the default 0, leaves the state's fill in place.
    if (box.checked && hasAlpha(checkedBackground))
        fill = checkedBackground;

    if (cornerRadius > 0) {
        canvas->drawRoundRect(square, cornerRadius, cornerRadius, fillPaint(fill, true));
        if (!box.checked && borderWidth > 0)
            strokeInside(*canvas, square, cornerRadius, border, borderWidth, true);
    } else {
        canvas->drawRect(square, fillPaint(fill, false));
        if (borderWidth > 0)
            strokeInside(*canvas, square, 0, border, borderWidth, antiAlias);
    }

    if (box.focused)
        drawFocusRing(*canvas, square, cornerRadius, focusBorder);

    if (box.checked) {
        float s = boxSize, l = square.left, t = square.top, r = square.right, b = square.bottom;
        gfx::Path mark;
        // In a box of 16 the stroke runs from (4, 8) through (8, 12) to (12, 4), counted from the
        // box's top left corner.
        mark.moveTo(l + s / 4, t + s / 2).lineTo(l + s / 2, b - s / 4).lineTo(r - s / 4, t + s / 4);
        gfx::Paint pen = strokePaint(checkMark, 2.0f, antiAlias);
        pen.setStrokeCap(gfx::StrokeCap::Round);
        pen.setStrokeJoin(gfx::StrokeJoin::Round);
        canvas->drawPath(mark, pen);
    }
    if (!box.text.empty())
        drawText(canvas, box.text, font, boxSize + spacing, centredBaseline(fontMetrics(font), 0, h), label);
}

} // namespace glimra::ui
