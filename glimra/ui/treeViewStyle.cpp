/*
 * Draws a tree's background and rows from the style's colours and measures. paintRows finds the
 * rows that meet the clip, asks the callback for each one's look and hands it to the virtual
 * paintItem. That lays the parts from left to right, moving one x past each slot, with the
 * highlight painted first so that it lies beneath them.
 */
#include "glimra/ui/treeViewStyle.h"

#include "glimra/gfx/path.h"
#include "glimra/ui/image.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>
#include <cmath>

namespace glimra::ui {

using namespace styleSupport;

void TreeViewStyle::paintBackground(Size widgetSize, gfx::Canvas* canvas) const
{
    if (!canvas)
        return;
    canvas->drawRect({ 0, 0, float(widgetSize.width), float(widgetSize.height) }, fillPaint(background, false));
}

void TreeViewStyle::paintRows(const TreeRows& rows, gfx::Canvas* canvas, float width, const Rect& clip) const
{
    if (!canvas || rows.count == 0 || !rows.row)
        return;
    // With rowHeight 20, a clip from 30 to 70 gives first 1 and last 4 (exclusive), so rows 1 to 3
    // are painted, including those only partly inside.
    int first = std::max(0, int(std::floor(float(clip.top) / rowHeight)));
    int last = std::min(int(std::ceil(float(clip.bottom) / rowHeight)), int(rows.count));
    int w = int(width);
    for (int i = first; i < last; ++i) {
        // Multiplied afresh for each row, so fractions do not add up: at 22.5, row 3 starts at 67.
        int top = int(float(i) * rowHeight);
        // min and max keep left at or below right when the width is negative.
        Rect rowRect { std::min(0, w), top, std::max(0, w), top + int(rowHeight) };
        TreeRowLook row = rows.row(std::size_t(i));
        paintItem(canvas, row, rowRect, rows.hotRow == std::size_t(i));
    }
}

void TreeViewStyle::paintItem(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect, bool hovered) const
{
    paintRowHighlight(canvas, rowRect, row.selected, hovered);
    float x = float(row.depth) * indent + paddingLeft;
    if (row.hasChildren)
        paintDisclosure(canvas, row, rowRect, x);
    // With indent 16, paddingLeft 4, disclosureSize 12, spacing 6 and iconSize 16, depth 1 puts
    // the triangle at 20, the icon at 38 and the text at 60, or at 38 without an icon.
    x += disclosureSize + spacing;
    if (row.icon && row.icon->isValid()) {
        paintIcon(canvas, row, rowRect, x);
        x += iconSize + spacing;
    }
    paintText(canvas, row, rowRect, x);
}

void TreeViewStyle::paintRowHighlight(gfx::Canvas* canvas, const Rect& rowRect, bool selected, bool hovered) const
{
    if (!canvas || (!selected && !hovered))
        return;
    // Selection outranks hover when a row has both.
    canvas->drawRect(rectF(rowRect), fillPaint(selected ? selectedBackground : hoverBackground, false));
}

void TreeViewStyle::paintDisclosure(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect, float x) const
{
    if (!canvas)
        return;
    // h is half the slot: size 12 gives a triangle 12 wide and 6 high pointing down when expanded,
    // or 6 wide and 12 high pointing right when collapsed, about the same centre.
    float h = disclosureSize / 2, cx = x + h, cy = float(rowRect.top) + rowHeight / 2;
    gfx::Path triangle;
    if (row.expanded)
        triangle.moveTo(cx - h, cy - h / 2).lineTo(cx + h, cy - h / 2).lineTo(cx, cy + h / 2);
    else
        triangle.moveTo(cx - h / 2, cy - h).lineTo(cx + h / 2, cy).lineTo(cx - h / 2, cy + h);
    triangle.close();
    canvas->drawPath(triangle, fillPaint(disclosureColor, true));
}

void TreeViewStyle::paintIcon(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect, float x) const
{
    if (!canvas || !row.icon)
        return;
    int left = int(x), top = int(float(rowRect.top) + (rowHeight - iconSize) / 2);
    row.icon->draw(canvas, { left, top, left + int(iconSize), top + int(iconSize) });
}

void TreeViewStyle::paintText(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect, float x) const
{
    if (!canvas)
        return;
    const Font& rowFont = row.font ? *row.font : font;
    // A selected row ignores the item's own colour, keeping its text matched to the selection
    // background.
    gfx::Color color = row.selected ? selectedTextColor : row.textColor.value_or(textColor);
    drawFittedLine(canvas, row.text, rowFont, x, float(rowRect.right) - paddingLeft,
        centredBaseline(fontMetrics(rowFont), float(rowRect.top), rowHeight), color, row.keptTail);
}

} // namespace glimra::ui
