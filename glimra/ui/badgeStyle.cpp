/*
 * Measures and draws the tag from its text's ink bounds. sizeFor computes a size from the text,
 * while paint and iconRect work within the rectangle they are given and measure the text again.
 * They share the font and paddings, so a change to the horizontal layout must be made in all
 * three.
 */
#include "glimra/ui/badgeStyle.h"

#include "glimra/gfx/path.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

#include <cmath>

namespace glimra::ui {

using namespace styleSupport;

BadgeColors BadgeStyle::colorsFor(int variant) const
{
    // Testing the lower bound first keeps -1 from becoming a huge index; -1 and 4 both get the
    // style's own colours.
    if (variant >= 0 && variant < int(variants.size()))
        return variants[std::size_t(variant)];
    return { background, foreground, border };
}

Size BadgeStyle::sizeFor(const std::string& text, bool closable) const
{
    gfx::RectF ink = textInkBounds(text, font);
    float inkWidth = ink.isEmpty() ? 0 : ink.width();
    float inkHeight = ink.isEmpty() ? 0 : ink.height();
    // With defaultStyle's values, ink of 30.4 by 9.6 gives a closable tag 31 + 20 + 16 = 67 wide
    // and 9 + 4 + 4 = 17 high.
    int width = int(std::ceil(inkWidth)) + 2 * paddingX + (closable ? iconSize + iconGap : 0);
    int height = int(inkHeight) + 2 * paddingY + 4;
    return { width, height };
}

Rect BadgeStyle::iconRect(const Rect& rect, const std::string& text) const
{
    gfx::RectF ink = textInkBounds(text, font);
    int inkWidth = ink.isEmpty() ? 0 : int(ink.width());
    int left = rect.left + paddingX + inkWidth + iconGap;
    int top = rect.top + (rect.height() - iconSize) / 2;
    return { left, top, left + iconSize, top + iconSize };
}

void BadgeStyle::paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text, int variant, bool closable,
    bool closeHovered) const
{
    if (!canvas)
        return;
    BadgeColors c = colorsFor(variant);
    gfx::RectF box = rectF(rect);
    canvas->drawRoundRect(box, cornerRadius, cornerRadius, fillPaint(c.background, false));
    // Inside the tag: a stroke centred on its edge would lose its outer half to the widget's clip.
    if (borderWidth > 0 && hasAlpha(c.border))
        strokeInside(*canvas, box, cornerRadius, c.border, borderWidth, true);

    gfx::RectF ink = textInkBounds(text, font);
    // Centres the ink, not the font's line height: in a 17 high tag at top 0, ink from -9 to 1
    // puts the baseline at 8.5 + 4 = 12.5.
    float baseline = float(rect.top) + float(rect.height()) / 2 - (ink.top + ink.bottom) / 2;
    drawText(canvas, text, font, float(rect.left + paddingX), baseline, c.foreground);

    if (closable) {
        Rect mark = iconRect(rect, text);
        float cx = float(mark.left + mark.right) / 2, cy = float(mark.top + mark.bottom) / 2;
        // For iconSize 12 each arm ends 4 across and 4 down from the centre, about 5.7 away,
        // within the hover disc's radius of 6.
        float h = float(iconSize) / 3;
        // Hovered, a soft disc in the text colour shows under the mark; the
        // mark keeps the text colour, which is readable on every variant.
        if (closeHovered)
            canvas->drawCircle(cx, cy, float(iconSize) / 2, fillPaint(gfx::withAlpha(c.foreground, 0x40), true));
        gfx::Path cross;
        cross.moveTo(cx - h, cy - h).lineTo(cx + h, cy + h).moveTo(cx + h, cy - h).lineTo(cx - h, cy + h);
        gfx::Paint pen = strokePaint(c.foreground, 1.5f, true);
        pen.setStrokeCap(gfx::StrokeCap::Round);
        canvas->drawPath(cross, pen);
    }
}

const std::shared_ptr<BadgeStyle>& BadgeStyle::defaultStyle()
{
    static const auto style
        = std::make_shared<BadgeStyle>(0xff1a1a1a, 0xffffffff, 0x00000000, 0.0f, 4.0f, Font("", 400, 0, 12), 10, 2, 12, 4);
    return style;
}

} // namespace glimra::ui
