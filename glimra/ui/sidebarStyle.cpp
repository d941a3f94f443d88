/*
 * Paints the parts of a sidebar from the colours, fonts and sizes in the style record. The methods
 * change no state and do not depend on one another: the caller works out the rows and decides what
 * is selected, hovered or active. A null canvas makes them return without painting.
 */
#include "glimra/ui/sidebarStyle.h"

#include "glimra/gfx/path.h"
#include "glimra/ui/image.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

namespace glimra::ui {

using namespace styleSupport;

void SidebarStyle::paintItem(gfx::Canvas* canvas, const Rect& row, const std::string& text, const Image* icon,
    bool selected, bool hovered) const
{
    if (!canvas)
        return;
    if (selected || hovered) {
        // A row 240 wide from 30 to 58 is highlighted from 4 to 236 and from 31 to 57, which
        // leaves 2 pixels between the highlights of touching rows.
        gfx::RectF highlight { 4, float(row.top) + 1, float(row.width()) - 4, float(row.bottom) - 1 };
        canvas->drawRoundRect(highlight, 4, 4, fillPaint(selected ? selectedBackground : hoverBackground, true));
    }
    float x = textColumn();
    if (icon && icon->isValid()) {
        // A 16 pixel icon in a row from 30 to 58 starts at 36. It takes the start of the text
        // column and pushes the text right, so texts with and without icons do not line up.
        int left = int(x), top = int(float(row.top) + (float(row.height()) - iconSize) / 2);
        icon->draw(canvas, { left, top, left + int(iconSize), top + int(iconSize) });
        x += iconSize + iconSpacing;
    }
    drawText(canvas, text, font, x, centredBaseline(fontMetrics(font), float(row.top), float(row.height())),
        selected ? selectedTextColor : textColor);
}

void SidebarStyle::paintSectionHeader(gfx::Canvas* canvas, const Rect& row, const std::string& title,
    bool expanded) const
{
    if (!canvas)
        return;
    float x0 = insetX, cy = float(row.top) + float(row.height()) / 2, s = chevronSize / 2;
    // With chevronSize 10, the expanded triangle points down, 10 wide and 5 high; the collapsed
    // one points right, 7.5 wide and 10 high. Both are centred on the row's height.
    gfx::Path triangle;
    if (expanded)
        triangle.moveTo(x0, cy - s / 2).lineTo(x0 + chevronSize, cy - s / 2).lineTo(x0 + s, cy + s / 2);
    else
        triangle.moveTo(x0, cy - s).lineTo(x0 + 0.75f * chevronSize, cy).lineTo(x0, cy + s);
    triangle.close();
    canvas->drawPath(triangle, fillPaint(chevronColor, true));
    drawText(canvas, title, sectionFont, textColumn(),
        centredBaseline(fontMetrics(sectionFont), float(row.top), float(row.height())), secondaryTextColor);
}

void SidebarStyle::paintBackground(gfx::Canvas* canvas, const Rect& bounds) const
{
    if (!canvas)
        return;
    float w = float(bounds.width()), h = float(bounds.height());
    canvas->drawRect({ 0, 0, w, h }, fillPaint(background, false));
    if (borderWidth > 0) {
        // The stroke is centred on x, so half its width is taken off to keep it inside the panel:
        // at width 240 and border 2, x = 239 covers 238 to 240.
        float x = w - borderWidth / 2;
        canvas->drawLine(x, 0, x, h, strokePaint(borderColor, borderWidth, false));
    }
}

void SidebarStyle::paintDivider(gfx::Canvas* canvas, float y, float width) const
{
    // The list still advances by one pixel for a divider that is not painted here.
    if (!canvas || !hasAlpha(dividerColor))
        return;
    canvas->drawLine(0, y, width, y, strokePaint(dividerColor, 1, false));
}

void SidebarStyle::paintResizeHandle(gfx::Canvas* canvas, const Rect& bounds, bool active) const
{
    if (!canvas || !active)
        return;
    float w = float(bounds.width());
    canvas->drawRect({ w - resizeHandleWidth, 0, w, float(bounds.height()) }, fillPaint(accentColor, false));
}

} // namespace glimra::ui
