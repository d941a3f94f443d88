/*
 * Draws a keycap as a shadow, a face, an optional outline and a text, and measures the size a
 * keycap wants for a text. Both sides rely on the same geometry: the face gives up one row at the
 * top and one at the bottom, and sizeFor adds 2 for them.
 */
#include "glimra/ui/kbdStyle.h"

#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

namespace glimra::ui {

using namespace styleSupport;

void KbdStyle::paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const
{
    if (!canvas)
        return;
    float l = float(rect.left), t = float(rect.top), r = float(rect.right), b = float(rect.bottom);
    float w = float(rect.width()), h = float(rect.height());
    gfx::RectF face { l, t + 1, r, b - 1 };
    // The shadow hangs below the rectangle: only its top row shows inside a clipped widget.
    gfx::RectF shadow = gfx::RectF::fromXYWH(l, b - 1, w, h - 2);
    canvas->drawRoundRect(shadow, cornerRadius, cornerRadius, fillPaint(shadowColor, true));
    canvas->drawRoundRect(face, cornerRadius, cornerRadius, fillPaint(background, false));
    if (borderWidth > 0 && hasAlpha(borderColor))
        canvas->drawRoundRect(face, cornerRadius, cornerRadius, strokePaint(borderColor, borderWidth, true));

    gfx::RectF ink = textInkBounds(text, font);
    float x = l + w / 2 - (ink.left + ink.right) / 2;
    // The ink's middle, not the baseline, lands on the face's middle. With t = 0, h = 20 and ink
    // from -8 to 0, the baseline is 1 + 9 + 4 = 14.
    float baseline = (t + 1) + (h - 2) / 2 - (ink.top + ink.bottom) / 2;
    drawText(canvas, text, font, x, baseline, textColor);
}

Size KbdStyle::sizeFor(const std::string& text) const
{
    gfx::RectF ink = textInkBounds(text, font);
    int inkWidth = ink.isEmpty() ? 0 : int(ink.width());
    int inkHeight = ink.isEmpty() ? 0 : int(ink.height());
    // Ink of 10.7 by 8.2 with paddings 6 and 2 gives 10 + 12 = 22 by 8 + 4 + 2 = 14. Empty ink
    // still gets the paddings and the edge.
    return { inkWidth + 2 * paddingX, inkHeight + 2 * paddingY + 2 };
}

const std::shared_ptr<KbdStyle>& KbdStyle::defaultStyle()
{
    static const auto style = std::make_shared<KbdStyle>(0xfff3f4f6, 0xff6b7280, 0xffd1d5db, 0xffd1d5db, 4.0f,
        Font("", 400, 0, 11), 6, 2, 1.0f);
    return style;
}

} // namespace glimra::ui
