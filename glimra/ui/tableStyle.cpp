/*
 * Paints the parts of a table, each by its own call and into the rectangle or position the caller
 * passes. The methods keep nothing between calls, so the caller decides the order, and backgrounds
 * must come before the text and lines that lie on them. Header titles and cell texts share one
 * baseline calculation, and both kinds of divider line share one visibility test on the border
 * colour's alpha.
 */
#include "glimra/ui/tableStyle.h"

#include "glimra/gfx/path.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

#include <cmath>

namespace glimra::ui {

using namespace styleSupport;

float TableStyle::cellBaseline(const Font& font, const Rect& cell) const
{
    gfx::FontMetrics m = fontMetrics(font);
    // Ascent is negative here, measured upwards from the baseline. With height 20, ascent -10 and
    // descent 4, the spare space is 6, so the text starts 3 below the top and its baseline lies at
    // 13.
    return float(cell.top) + (float(cell.height()) + m.ascent - m.descent) * 0.5f - m.ascent;
}

void TableStyle::paintHeaderBackground(gfx::Canvas* canvas, const Rect& rect) const
{
    if (canvas)
        canvas->drawRect(rectF(rect), fillPaint(headerBackground, false));
}

void TableStyle::paintHeaderCell(gfx::Canvas* canvas, const Rect& cell, const std::string& title) const
{
    if (!canvas || title.empty())
        return;
    drawText(canvas, title, headerFont, float(cell.left) + cellPadding, cellBaseline(headerFont, cell), headerText);
}

void TableStyle::paintSortIndicator(gfx::Canvas* canvas, const Rect& cell, bool ascending) const
{
    if (!canvas)
        return;
    // The triangle is 5 wide and ends at the padding: with right 200 and cellPadding 8 it spans x
    // 187 to 192.
    float x0 = float(cell.right) - cellPadding - 5;
    float cy = float(cell.height()) * 0.5f + float(cell.top);
    // The sign flips the triangle: at 1 the base lies 2 below the centre and the tip 2 above it,
    // at -1 the other way round.
    float d = ascending ? 1.0f : -1.0f;
    gfx::Path triangle;
    triangle.moveTo(x0, cy + 2 * d).lineTo(x0 + 5, cy + 2 * d).lineTo(x0 + 2.5f, cy - 2 * d).close();
    canvas->drawPath(triangle, fillPaint(headerText, true));
}

void TableStyle::paintRowBackground(gfx::Canvas* canvas, const Rect& row, bool even, bool hovered,
    bool selected) const
{
    if (!canvas)
        return;
    gfx::Color color = selected ? rowSelectedBackground
        : hovered              ? rowHoverBackground
        : even                 ? rowBackground
                               : alternateRowBackground;
    canvas->drawRect(rectF(row), fillPaint(color, false));
}

void TableStyle::paintCellText(gfx::Canvas* canvas, const Rect& cell, const std::string& text) const
{
    if (!canvas || text.empty())
        return;
    // The clip must not outlast this cell, or it would cut off whatever is drawn next.
    int saved = canvas->save();
    canvas->clipRect(rectF(cell));
    drawText(canvas, text, cellFont, float(cell.left) + cellPadding, cellBaseline(cellFont, cell), cellText);
    canvas->restoreToCount(saved);
}

void TableStyle::paintHeaderBottomBorder(gfx::Canvas* canvas, float y, float right) const
{
    if (!canvas || !hasAlpha(borderColor))
        return;
    // Whole coordinates keep the line on a single pixel row: y 23.6 fills 24 to 25.
    float ry = std::round(y);
    canvas->drawRect({ 0, ry, right, ry + 1 }, fillPaint(borderColor, false));
}

void TableStyle::paintRowDivider(gfx::Canvas* canvas, float x, float top, float height) const
{
    if (!canvas || !hasAlpha(borderColor))
        return;
    float rx = std::round(x);
    canvas->drawRect({ rx, top, rx + 1, top + height }, fillPaint(borderColor, false));
}

void TableStyle::paintColumnDivider(gfx::Canvas* canvas, float x, float top, float height) const
{
    // Column dividers are the same vertical line, so a change to paintRowDivider changes both.
    paintRowDivider(canvas, x, top, height);
}

} // namespace glimra::ui
