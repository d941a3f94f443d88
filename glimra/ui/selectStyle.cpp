/*
 * Draws the closed select box, the dropdown panel and its rows from the style's measures and a
 * SelectLook describing the widget. Rectangles are given as left, top, right and bottom edges.
 * Later draws cover earlier ones, so backgrounds come first, then borders or highlights, then
 * icons and text. The painters keep no state between calls, and row i starts at i times
 * itemHeight, which hit testing has to match.
 */
#include "glimra/ui/selectStyle.h"

#include "glimra/gfx/path.h"
#include "glimra/ui/image.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace glimra::ui {

using namespace styleSupport;

void paintDropdownPanel(gfx::Canvas* canvas, float width, float height, float cornerRadius, gfx::Color shadow,
    gfx::Color background, gfx::Color border, float borderWidth)
{
    if (!canvas)
        return;
    // Drawn first so that the panel covers its middle: for a 200 by 100 panel the shadow spans -2
    // to 202 across and 0 to 104 down, so 2 pixels show at each side and 4 below.
    canvas->drawRoundRect({ -2, 0, width + 2, height + 4 }, cornerRadius + 2, cornerRadius + 2,
        fillPaint(shadow, false));
    gfx::RectF panel { 0, 0, width, height };
    canvas->drawRoundRect(panel, cornerRadius, cornerRadius, fillPaint(background, false));
    strokeInside(*canvas, panel, cornerRadius, border, borderWidth, true);
}

void SelectStyle::paint(const SelectLook& select, gfx::Canvas* canvas) const
{
    if (!canvas)
        return;
    float w = select.width;
    gfx::RectF box { 0, 0, w, height };
    canvas->drawRoundRect(box, cornerRadius, cornerRadius, fillPaint(background, false));
    // The focus ring takes the place of the border; a focus colour without alpha falls back to the
    // plain border.
    if (select.focused && hasAlpha(focusBorder))
        drawFocusRing(*canvas, box, cornerRadius, focusBorder);
    else if (borderWidth > 0 && hasAlpha(border))
        strokeInside(*canvas, box, cornerRadius, border, borderWidth, true);

    // A chosen index past the end counts as no choice, which switches both the text and its colour
    // to the placeholder.
    const SelectItemLook* chosen
        = select.chosen && *select.chosen < select.items.size() ? &select.items[*select.chosen] : nullptr;
    float textStart = paddingX;
    if (chosen && chosen->icon && chosen->icon->isValid()) {
        int left = int(paddingX), top = int((height - iconSize) / 2);
        chosen->icon->draw(canvas, { left, top, left + int(iconSize), top + int(iconSize) });
        textStart = paddingX + iconSize + iconSpacing;
    }
    std::string label(chosen ? chosen->text : select.placeholder);
    if (!label.empty()) {
        // With a width of 200, paddingX 10 and no icon, textStart is 10 and 160 pixels remain, so
        // the text ends at 170, 12 short of the chevron's x of 182.
        float available = availableTextWidth(w, textStart);
        if (available > 0)
            label = elideText(label, font, available);
        drawText(canvas, label, font, textStart, centredBaseline(fontMetrics(font), 0, height),
            chosen ? text : placeholder);
    }
    paintChevron(canvas, w - paddingX - 8, height / 2, !select.open);
}

void SelectStyle::paintDropdown(gfx::Canvas* canvas, float width, float h) const
{
    paintDropdownPanel(canvas, width, h, cornerRadius, shadow, dropdownBackground, border, borderWidth);
}

void SelectStyle::paintDropdownItems(const SelectLook& select, gfx::Canvas* canvas, float width,
    std::optional<std::size_t> hoveredIndex) const
{
    if (!canvas)
        return;
    gfx::FontMetrics metrics = fontMetrics(font);
    for (std::size_t i = 0; i < select.items.size(); ++i) {
        float y = float(i) * itemHeight;
        bool isHovered = hoveredIndex == i, isChosen = select.chosen == i;
        // Hover wins over chosen for the fill; the check mark below still shows the choice. An
        // empty or out-of-range index equals no i.
        if (isHovered || isChosen)
            canvas->drawRect({ 0, y, width, y + itemHeight }, fillPaint(isHovered ? hover : selected, false));
        float x = paddingX + 20; // room for the check mark
        const SelectItemLook& item = select.items[i];
        if (item.icon && item.icon->isValid()) {
            int left = int(x), top = int((itemHeight - iconSize) / 2 + y);
            item.icon->draw(canvas, { left, top, left + int(iconSize), top + int(iconSize) });
            x += iconSize + iconSpacing;
        }
        // A row too narrow for its text ends in an ellipsis inside its padding, as the closed box does.
        const std::string shown = elideText(std::string(item.text), font, std::max(0.0f, width - paddingX - x));
        drawText(canvas, shown, font, x, centredBaseline(metrics, y, itemHeight), text);
        if (isChosen) {
            float m = y + itemHeight / 2;
            gfx::Path mark;
            // For paddingX 10, itemHeight 30 and row 2, y is 60 and m is 75, so the stroke runs
            // through (14, 75), (17, 78) and (22, 71), left of the content that starts at 30.
            mark.moveTo(paddingX + 4, m).lineTo(paddingX + 7, m + 3).lineTo(paddingX + 12, m - 4);
            gfx::Paint pen = strokePaint(text, 1.5f, true);
            pen.setStrokeCap(gfx::StrokeCap::Round);
            pen.setStrokeJoin(gfx::StrokeJoin::Round);
            canvas->drawPath(mark, pen);
        }
    }
}

void SelectStyle::paintDropdownWithItems(const SelectLook& select, gfx::Canvas* canvas,
    std::optional<std::size_t> hoveredIndex) const
{
    if (select.items.empty())
        return;
    // The panel is as tall as all rows together, 5 rows of 30 giving 150; maxVisibleItems does not
    // limit it here.
    paintDropdown(canvas, select.width, float(select.items.size()) * itemHeight);
    paintDropdownItems(select, canvas, select.width, hoveredIndex);
}

} // namespace glimra::ui
