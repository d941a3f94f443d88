/*
 * Paints a tab strip piece by piece: the bar, the content area, and single tabs with a title, an
 * optional mark dot and a close cross. The caller supplies the rectangles and the selected and
 * hovered states; the style holds only colours, fonts and metrics, and painting changes none of
 * them. Measuring and painting repeat the same paddings, so a change to one must be carried over
 * to the other. The close cross is drawn in the rectangle that closeButtonRect returns.
 */
#include "glimra/ui/tabViewStyle.h"

#include "glimra/gfx/path.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

namespace glimra::ui {

using namespace styleSupport;

void TabViewStyle::paintBar(gfx::Canvas* canvas, float width) const
{
    if (!canvas)
        return;
    canvas->drawRect({ 0, 0, width, tabHeight }, fillPaint(barBackground, false));
}

void TabViewStyle::paintContent(gfx::Canvas* canvas, const Rect& rect) const
{
    if (!canvas)
        return;
    gfx::RectF r = rectF(rect);
    canvas->drawRect(r, fillPaint(contentBackground, false));
    if (contentBorderWidth > 0) {
        gfx::Path sides;
        // The path runs down the left side, along the bottom and up the right, and stays unclosed
        // so that no line crosses the top.
        sides.moveTo(r.left, r.top).lineTo(r.left, r.bottom).lineTo(r.right, r.bottom).lineTo(r.right, r.top);
        canvas->drawPath(sides, strokePaint(contentBorder, contentBorderWidth, true));
    }
}

void TabViewStyle::paintTab(gfx::Canvas* canvas, const gfx::RectF& tab, const std::string& title, bool selected,
    bool hovered, bool closable, bool closeHovered, bool marked) const
{
    if (!canvas)
        return;
    float l = tab.left, t = tab.top, r = tab.right, b = tab.bottom, rr = tabCornerRadius;
    gfx::Color fill = selected ? tabSelectedBackground : hovered ? tabHoverBackground : tabBackground;
    gfx::Path shape;
    shape.moveTo(l, b).lineTo(l, t + rr);
    shape.arcTo({ l, t, l + 2 * rr, t + 2 * rr }, 180, 90, false);
    shape.lineTo(r - rr, t);
    shape.arcTo({ r - 2 * rr, t, r, t + 2 * rr }, 270, 90, false);
    shape.lineTo(r, b);
    // Only the copy is closed. The stroked original stays open, so the tab has no border line
    // along its bottom edge.
    gfx::Path filled = shape;
    filled.close();
    canvas->drawPath(filled, fillPaint(fill, false));
    canvas->drawPath(shape, strokePaint(tabBorder, 1.0f, true));

    gfx::Color color = selected ? tabSelectedText : hovered ? tabHoverText.value_or(tabText) : tabText;
    // The selected font applies only to a selected tab and only when it is set.
    const Font& titleFont = selected && selectedFont ? *selectedFont : font;
    float x = l + tabPaddingX;
    if (marked) {
        canvas->drawCircle(x + 3, t + tabHeight / 2, 3, fillPaint(color, true));
        // The dot is 6 wide, which leaves 5 before the title; measureTab adds the same 11.
        x += 11;
    }
    drawText(canvas, title, titleFont, x, centredBaseline(fontMetrics(titleFont), t, tabHeight), color);

    if (closable) {
        gfx::RectF c = closeButtonRect(tab);
        // The cross reaches 0.3 of closeSize each way from the centre, so it fills 60% of the
        // button's width.
        float cx = c.centerX(), cy = c.centerY(), h = 0.3f * closeSize;
        gfx::Paint pen = strokePaint(closeHovered ? closeHoverColor : closeColor, 1.5f, true);
        pen.setStrokeCap(gfx::StrokeCap::Round);
        canvas->drawLine(cx - h, cy - h, cx + h, cy + h, pen);
        canvas->drawLine(cx + h, cy - h, cx - h, cy + h, pen);
    }
}

gfx::RectF TabViewStyle::closeButtonRect(const gfx::RectF& tab) const
{
    // The button ends half a padding from the tab's right edge: with right 120, tabPaddingX 12 and
    // closeSize 16 it spans x 98 to 114.
    return gfx::RectF::fromXYWH(tab.right - tabPaddingX / 2 - closeSize, tab.top + tabHeight / 2 - closeSize / 2,
        closeSize, closeSize);
}

float TabViewStyle::measureTab(const std::string& title, bool withIcon, bool closable, bool marked) const
{
    // For example, an advance of 50 with tabPaddingX 12, closeGap 6 and closeSize 16 gives 50 + 24
    // + 6 + 16 = 96 for a closable tab, and 107 if it is also marked.
    float width = textAdvance(title, font) + 2 * tabPaddingX;
    if (withIcon)
        width += iconSize + iconGap;
    if (closable)
        width += closeGap + closeSize;
    if (marked)
        width += 11;
    return width;
}

} // namespace glimra::ui
