/*
 * Measures and paints a tooltip from the same line split, paddings and line height, so a box sized
 * by one fits the text drawn by the other. A change to the line layout has to be made in both.
 */
#include "glimra/ui/tooltipStyle.h"

#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textLines.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>
#include <cmath>

namespace glimra::ui {

using namespace styleSupport;

Size TooltipStyle::measure(const std::string& text) const
{
    auto lines = splitLines(text);
    TextMeasurer measurer(font);
    float widest = 0;
    for (const auto& line : lines)
        widest = std::max(widest, measurer.advance(line));
    gfx::FontMetrics m = fontMetrics(font);
    // The ascent is negative above the baseline, so subtracting it adds height: ascent -12,
    // descent 3 and leading 1 make 16 a line.
    float lineHeight = m.descent - m.ascent + m.leading;
    return { int(std::ceil(2 * paddingX + widest)), int(std::ceil(2 * paddingY + float(lines.size()) * lineHeight)) };
}

void TooltipStyle::paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const
{
    if (!canvas)
        return;
    gfx::RectF box = rectF(rect);
    // Drawn first so that the background covers its middle; it reaches further below the box than
    // above.
    if (hasAlpha(shadowColor))
        canvas->drawRoundRect({ box.left - 3, box.top - 1, box.right + 3, box.bottom + 5 }, cornerRadius + 2,
            cornerRadius + 2, fillPaint(shadowColor, false));
    canvas->drawRoundRect(box, cornerRadius, cornerRadius, fillPaint(background, true));
    if (borderWidth > 0 && hasAlpha(borderColor))
        strokeInside(*canvas, box, cornerRadius, borderColor, borderWidth, true);
    gfx::FontMetrics m = fontMetrics(font);
    float lineHeight = m.descent - m.ascent + m.leading;
    auto lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
        drawText(canvas, lines[i], font, box.left + paddingX, box.top + paddingY - m.ascent + float(i) * lineHeight,
            textColor);
}

} // namespace glimra::ui
