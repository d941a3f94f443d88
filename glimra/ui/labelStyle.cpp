/*
 * Splits a text into lines and draws each on its own baseline, one line height apart.
 */
#include "glimra/ui/labelStyle.h"

#include "glimra/common/geometry.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textLines.h"
#include "glimra/ui/textPainter.h"

namespace glimra::ui {

void LabelStyle::paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const
{
    if (!canvas)
        return;
    auto lines = splitLines(text);
    gfx::FontMetrics m = fontMetrics(font);
    float lineHeight = m.descent - m.ascent + m.leading;
    // The ascent is negative, so subtracting it steps down from the block's top to the first
    // baseline. Two lines of height 15 with ascent -12 in a rectangle 40 high at top 0 start at
    // (40 - 30) / 2 + 12 = 17.
    float firstBaseline = float(rect.top) + (float(rect.height()) - float(lines.size()) * lineHeight) / 2 - m.ascent;
    for (std::size_t i = 0; i < lines.size(); ++i)
        drawFittedLine(canvas, printableLine(lines[i]), font, float(rect.left), float(rect.right),
            firstBaseline + float(i) * lineHeight, color);
}

const std::shared_ptr<LabelStyle>& LabelStyle::defaultStyle()
{
    static const auto style = std::make_shared<LabelStyle>(0xff000000, Font("", 400, 0, 13));
    return style;
}

} // namespace glimra::ui
