/*
 * Draws and measures menu popups and the menu bar from the style's metrics and colours, keeping no
 * state between calls. Later drawing covers earlier, so shadow, body and border come in that
 * order. The measuring methods add up the same paddings that the painting methods offset by, so a
 * change to one needs the same change in the other.
 */
#include "glimra/ui/menuStyle.h"

#include "glimra/gfx/path.h"
#include "glimra/ui/image.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace glimra::ui {

using namespace styleSupport;

namespace {

gfx::Paint roundPen(gfx::Color color, float width)
{
    gfx::Paint pen = strokePaint(color, width, true);
    pen.setStrokeCap(gfx::StrokeCap::Round);
    pen.setStrokeJoin(gfx::StrokeJoin::Round);
    return pen;
}

} // namespace

void MenuStyle::paintPopupBackground(gfx::Canvas* canvas, float width, float height) const
{
    if (!canvas)
        return;
    // The shadow reaches past the popup's own size, by 3 at each side, 1 above and 5 below; the
    // body is drawn over the rest.
    canvas->drawRoundRect({ -3, -1, width + 3, height + 5 }, cornerRadius + 2, cornerRadius + 2,
        fillPaint(shadowColor, false));
    gfx::RectF body { 0, 0, width, height };
    canvas->drawRoundRect(body, cornerRadius, cornerRadius, fillPaint(background, true));
    if (borderWidth > 0 && hasAlpha(borderColor))
        strokeInside(*canvas, body, cornerRadius, borderColor, borderWidth, true);
}

void MenuStyle::paintItem(gfx::Canvas* canvas, const MenuItemLook& item, float width, float y, bool hovered) const
{
    if (!canvas)
        return;
    bool active = hovered && item.enabled;
    if (active)
        canvas->drawRoundRect({ popupPadding, y, width - popupPadding, y + itemHeight }, 4, 4,
            fillPaint(highlightColor, false));
    float cy = y + itemHeight / 2;
    if (item.checked) {
        // The mark is 8 wide and centred in the icon column: with paddingX 12 and iconSize 16 it
        // runs from 16 to 24. A valid icon is drawn over it.
        float x0 = paddingX + iconSize / 2 - 4;
        gfx::Path mark;
        mark.moveTo(x0, cy).lineTo(x0 + 3, cy + 3).lineTo(x0 + 8, cy - 4);
        canvas->drawPath(mark, roundPen(active ? highlightedTextColor : checkMarkColor, 1.5f));
    }
    if (item.icon && item.icon->isValid()) {
        int left = int(paddingX), top = int(y + (itemHeight - iconSize) / 2);
        item.icon->draw(canvas, { left, top, left + int(iconSize), top + int(iconSize) });
    }
    // Disabled is tested first, so a hovered disabled row keeps its disabled colour.
    gfx::Color label = !item.enabled ? disabledTextColor : hovered ? highlightedTextColor : textColor;
    float baseline = centredBaseline(fontMetrics(font), y, itemHeight);
    // The icon column is kept free even without an icon, so labels line up from row to row.
    drawText(canvas, item.text, font, paddingX + iconSize + iconSpacing, baseline, label);
    if (!item.shortcutText.empty()) {
        ShapedText shortcut = layoutForPainting(item.shortcutText, font);
        // Ends at the right padding: in a width of 200 with paddingX 12, a shortcut 40 wide starts
        // at 148.
        if (shortcut.blob)
            canvas->drawTextBlob(shortcut.blob, width - paddingX - shortcut.width, baseline,
                gfx::Paint(active ? highlightedTextColor : shortcutTextColor));
    }
    if (item.kind == MenuItemLook::Kind::Submenu) {
        // The chevron is half of submenuArrowSize across: size 8 in a width of 200 with paddingX
        // 12 goes from 180 to 184.
        float x = width - paddingX - submenuArrowSize, s = submenuArrowSize / 2;
        gfx::Path chevron;
        chevron.moveTo(x, cy - s).lineTo(x + s, cy).lineTo(x, cy + s);
        canvas->drawPath(chevron, roundPen(active ? highlightedTextColor : textColor, 1.5f));
    }
}

void MenuStyle::paintSeparator(gfx::Canvas* canvas, float width, float y) const
{
    if (!canvas)
        return;
    float lineY = y + separatorHeight / 2;
    canvas->drawLine(paddingX, lineY, width - paddingX, lineY, strokePaint(separatorColor, 1, false));
}

float MenuStyle::measurePopup(std::span<const MenuItemLook> items) const
{
    TextMeasurer measure(font);
    float widestLabel = 0, widestShortcut = 0;
    bool anyShortcut = false;
    for (const auto& item : items) {
        if (item.kind == MenuItemLook::Kind::Separator)
            continue;
        widestLabel = std::max(widestLabel, measure.advance(item.text));
        if (!item.shortcutText.empty()) {
            anyShortcut = true;
            widestShortcut = std::max(widestShortcut, measure.advance(item.shortcutText));
        }
    }
    // The widest label and the widest shortcut may come from different rows; adding both keeps the
    // two columns apart. A label of 90, paddingX 12, iconSize 16 and iconSpacing 8 give 138,
    // raised to 150; a shortcut of 40 with spacing 24 makes it 202.
    float width = widestLabel + paddingX + iconSize + iconSpacing + paddingX;
    if (anyShortcut)
        width += widestShortcut + shortcutSpacing;
    return std::max(width, 150.0f);
}

float MenuStyle::measurePopupHeight(std::span<const MenuItemLook> items) const
{
    float height = 2 * popupPadding;
    for (const auto& item : items)
        height += item.kind == MenuItemLook::Kind::Separator ? separatorHeight : itemHeight;
    return height;
}

void MenuStyle::paintBarBackground(gfx::Canvas* canvas, float width, float height) const
{
    if (!canvas)
        return;
    canvas->drawRect({ 0, 0, width, height }, fillPaint(barBackground, false));
    // Half a pixel up, so the line, 1 wide, covers the bar's last pixel row.
    canvas->drawLine(0, height - 0.5f, width, height - 0.5f, strokePaint(separatorColor, 1, false));
}

void MenuStyle::paintBarItem(gfx::Canvas* canvas, const std::string& title, float x, float width, float height,
    bool hovered, bool open) const
{
    if (!canvas)
        return;
    // An open title takes the open colour even when hovered.
    if (hovered || open)
        canvas->drawRoundRect({ x, 2, x + width, height - 2 }, 4, 4,
            fillPaint(open ? barOpenColor : barHoverColor, false));
    ShapedText shaped = layoutForPainting(title, font);
    if (shaped.blob)
        canvas->drawTextBlob(shaped.blob, x + (width - shaped.width) / 2,
            centredBaseline(fontMetrics(font), 0, height), gfx::Paint(barTextColor));
}

float MenuStyle::measureBarItem(std::string_view title) const
{
    return TextMeasurer(font).advance(title) + 2 * barItemPaddingX;
}

} // namespace glimra::ui
