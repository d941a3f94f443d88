/*
 * Draws the parts of a card and measures its header. The paint methods take baselines worked out
 * by the caller, and measureHeader must add up the same line heights and spacing as that caller,
 * or the content would not start below the text.
 */
#include "glimra/ui/cardStyle.h"

#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

namespace glimra::ui {

using namespace styleSupport;

void CardStyle::paintBackground(gfx::Canvas* canvas, const Rect& rect) const
{
    if (!canvas)
        return;
    gfx::RectF box = rectF(rect);
    // The shadow goes first so that the background covers its middle.
    if (hasAlpha(shadowColor) && shadowBlur > 0) {
        gfx::Paint shadow = fillPaint(shadowColor, true);
        shadow.setBlurSigma(shadowBlur);
        canvas->drawRoundRect(box.offset(0, shadowOffsetY), cornerRadius, cornerRadius, shadow);
    }
    canvas->drawRoundRect(box, cornerRadius, cornerRadius, fillPaint(background, true));
    if (borderWidth > 0)
        strokeInside(*canvas, box, cornerRadius, borderColor, borderWidth, true);
}

void CardStyle::paintTitle(gfx::Canvas* canvas, float x, float baseline, const std::string& title) const
{
    if (!title.empty())
        drawText(canvas, title, titleFont, x, baseline, titleColor);
}

void CardStyle::paintDescription(gfx::Canvas* canvas, float x, float baseline, const std::string& description) const
{
    if (!description.empty())
        drawText(canvas, description, descriptionFont, x, baseline, descriptionColor);
}

float CardStyle::measureHeader(const std::string& title, const std::string& description) const
{
    if (title.empty())
        return 0;
    gfx::FontMetrics t = fontMetrics(titleFont);
    // Ascent is negative, so descent - ascent is the full line height. A title of -12 and 4 gives
    // 16; with titleSpacing 4 and a description of -10 and 3, the header is 16 + 4 + 13 = 33.
    float height = t.descent - t.ascent;
    if (!description.empty()) {
        gfx::FontMetrics d = fontMetrics(descriptionFont);
        height += titleSpacing + d.descent - d.ascent;
    }
    return height;
}

} // namespace glimra::ui
