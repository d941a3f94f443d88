/*
 * Paints the parts of a combo box: the frame with its button and chevron, the dropdown's panel,
 * and the rows. The methods change nothing in the style, so whatever varies, such as focus,
 * matches and highlight, comes in as an argument.
 */
#include "glimra/ui/comboBoxStyle.h"

#include "glimra/gfx/path.h"
#include "glimra/ui/selectStyle.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

namespace glimra::ui {

using namespace styleSupport;

void ComboBoxStyle::paint(const ComboBoxLook& box, gfx::Canvas* canvas) const
{
    if (!canvas)
        return;
    float w = float(box.size.width), h = float(box.size.height);
    gfx::RectF frame { 0, 0, w, h };
    canvas->drawRoundRect(frame, cornerRadius, cornerRadius, fillPaint(background, false));
    gfx::Color edge = box.focused ? focusBorder : border;
    strokeInside(*canvas, frame, cornerRadius, edge, borderWidth, true);
    float separatorX = w - buttonWidth;
    // The separator stops borderWidth short of the top and bottom edges, where the frame's border
    // already runs.
    canvas->drawLine(separatorX, borderWidth, separatorX, h - borderWidth, strokePaint(edge, borderWidth, false));

    // d flips the chevron. With y 16 and the list closed, the ends are at 14 and the middle at 18,
    // so it points down; open, they swap and it points up.
    float x = w - buttonWidth + buttonWidth / 2, y = h / 2, d = box.open ? -1.0f : 1.0f;
    gfx::Path arrow;
    arrow.moveTo(x - 5, y - 2 * d).lineTo(x, y + 2 * d).lineTo(x + 5, y - 2 * d);
    gfx::Paint pen = strokePaint(chevron, 1.5f, true);
    pen.setStrokeCap(gfx::StrokeCap::Round);
    pen.setStrokeJoin(gfx::StrokeJoin::Round);
    canvas->drawPath(arrow, pen);

    if (!box.focused && box.text.empty() && !box.placeholder.empty())
        drawText(canvas, box.placeholder, font, paddingX, centredBaseline(fontMetrics(font), 0, h), placeholder);
}

void ComboBoxStyle::paintDropdown(gfx::Canvas* canvas, float width, float height) const
{
    paintDropdownPanel(canvas, width, height, cornerRadius, shadow, dropdownBackground, border, borderWidth);
}

void ComboBoxStyle::paintDropdownItems(const std::vector<std::string>& items,
    const std::vector<std::size_t>& filteredIndices, gfx::Canvas* canvas, float width,
    std::optional<std::size_t> highlightedIndex) const
{
    if (!canvas || filteredIndices.empty())
        return;
    gfx::FontMetrics metrics = fontMetrics(font);
    for (std::size_t row = 0; row < filteredIndices.size(); ++row) {
        float y = float(row) * itemHeight;
        // An empty optional equals no row, so without a highlight no bar is drawn.
        if (highlightedIndex == row)
            canvas->drawRect({ 0, y, width, y + itemHeight }, fillPaint(highlight, false));
        std::size_t item = filteredIndices[row];
        // An index past the items leaves its row blank, and the rows after it keep their places.
        if (item < items.size())
            drawText(canvas, items[item], font, paddingX, centredBaseline(metrics, y, itemHeight), itemText);
    }
}

} // namespace glimra::ui
