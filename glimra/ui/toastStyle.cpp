/*
 * Works out a toast's rows, size and part rectangles from one set of fonts and spacings, and draws
 * the card from the same figures. Text goes from wrapLines() through shownLines(), whose row count
 * sets the height in measure(); paint() expects those same rows and a rectangle of that size. The
 * vertical sums in measure(), actionRects() and paint() have to change together, or text and
 * buttons overlap. Nothing is cached between calls, so a changed field takes effect when the
 * caller measures and paints again.
 */
#include "glimra/ui/toastStyle.h"

#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textWrap.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace glimra::ui {

using namespace styleSupport;

std::vector<std::string> ToastStyle::wrapLines(const std::string& text, float maxWidth) const
{
    return wrapText(text, maxWidth, TextMeasurer(messageFont));
}

namespace {

/** `row` cut so that it ends in an ellipsis within `maxWidth`. */
std::string withEllipsis(std::string row, float maxWidth, const TextMeasurer& measure)
{
    // Drops one code point per round until the row and its ellipsis fit. The ellipsis is added
    // even to a row that needed no cut, and an empty row yields the ellipsis alone, however narrow
    // maxWidth is.
    while (!row.empty() && measure.advance(row + "…") > maxWidth) {
        std::size_t cut = row.size() - 1;
        // UTF-8 continuation bytes have the form 10xxxxxx. For "é", bytes C3 A9, the cut starts at
        // A9 and steps back to C3, so both go and no half character is left.
        while (cut > 0 && (static_cast<unsigned char>(row[cut]) & 0xc0) == 0x80)
            --cut; // back to the code point's first byte
        row.resize(cut);
    }
    return row + "…";
}

/** The rows of one line of a message, as wrapText wraps it in the whole; one empty row for a blank line. */
std::vector<std::string> rowsOfLine(std::string_view line, float maxWidth, const TextMeasurer& measure)
{
    std::vector<std::string> rows = wrapText(line, maxWidth, measure);
    if (rows.empty())
        rows.emplace_back();
    return rows;
}

} // namespace

std::vector<std::string> ToastStyle::shownLines(const std::string& message, float maxWidth) const
{
    std::vector<std::string> rows = wrapLines(message, maxWidth);
    // A negative maxMessageLines counts as 0, and 0 means no limit: the full wrap is returned.
    const std::size_t maxRows = std::size_t(std::max(maxMessageLines, 0));
    if (maxRows == 0 || rows.size() <= maxRows)
        return rows;
    TextMeasurer measure(messageFont);
    // A single row cannot hold both a beginning and an end, so it is treated like a message of one
    // line.
    if (maxRows == 1 || message.find('\n') == std::string::npos) {
        // One line: its head.
        rows.resize(maxRows);
        rows.back() = withEllipsis(std::move(rows.back()), maxWidth, measure);
        return rows;
    }
    // The first line, where a message says what failed, and the end, where it says why.
    std::vector<std::string> end;
    // Shrinks from the back, one line per round. With four rows allowed and lines A (2 rows), B
    // (2), C (1) and D (1), the loop takes D and C, stops at B because 2 + 2 exceeds 3, and the
    // result is both rows of A, then C and D.
    std::string_view before(message);
    while (!before.empty()) {
        const std::size_t cut = before.rfind('\n');
        if (cut == std::string_view::npos)
            break; // the first line, shown on its own
        std::vector<std::string> lineRows = rowsOfLine(before.substr(cut + 1), maxWidth, measure);
        // One row is held back for the first line. This keeps maxRows - end.size() at 1 or more
        // below, so shown.back() always exists.
        if (end.size() + lineRows.size() > maxRows - 1) {
            if (end.empty()) { // the last line alone is too tall: its head
                // This line has more than maxRows - 1 rows here, so the resize can just cut, and
                // at least one row stays because maxRows is 2 or more.
                lineRows.resize(maxRows - 1);
                lineRows.back() = withEllipsis(std::move(lineRows.back()), maxWidth, measure);
                end = std::move(lineRows);
            }
            break;
        }
        end.insert(end.begin(), lineRows.begin(), lineRows.end());
        before = before.substr(0, cut);
    }
    // As much of the first line as the rest leaves room for.
    std::vector<std::string> shown = rowsOfLine(std::string_view(message).substr(0, message.find('\n')), maxWidth, measure);
    shown.resize(std::min(shown.size(), maxRows - end.size()));
    // Marked even when the first line is shown whole: the message has more rows than fit, so
    // something is missing at or after this point.
    shown.back() = withEllipsis(std::move(shown.back()), maxWidth, measure);
    shown.insert(shown.end(), std::make_move_iterator(end.begin()), std::make_move_iterator(end.end()));
    return shown;
}

float ToastStyle::textColumnWidth(bool hasIcon) const
{
    // The space of the close cross is kept free beside every row, not just the title. A width of
    // 320 with padding 12 and closeSize 16 leaves 320 - 24 - 16 - 4 = 276, and an icon of 20 with
    // spacing 8 leaves 248.
    float column = width - 2 * padding - closeSize - 4;
    return hasIcon ? column - (iconSize + iconSpacing) : column;
}

Size ToastStyle::measure(const std::string&, const std::string& message, bool hasIcon, int actionCount,
    const std::vector<std::string>&, bool hasProgress) const
{
    gfx::FontMetrics title = fontMetrics(titleFont);
    // Ascent is negative, measured upwards from the baseline, so descent minus ascent is the full
    // height of the row.
    float content = title.descent - title.ascent;
    if (!message.empty()) {
        gfx::FontMetrics m = fontMetrics(messageFont);
        float lineHeight = m.descent - m.ascent + m.leading;
        // Has to use the same column width as the caller's shownLines(), or the height would be
        // for another number of rows. A title of 18, spacing 4 and two rows of 16 make 54; padding
        // of 12 on both sides makes 78, and a bar of 3 makes 81.
        content += titleSpacing + float(shownLines(message, textColumnWidth(hasIcon)).size()) * lineHeight;
    }
    // The icon stands beside the text, so it adds height just where the text is shorter than it.
    if (hasIcon)
        content = std::max(content, iconSize);
    float height = content + 2 * padding;
    if (actionCount > 0)
        height += actionRowSpacing + actionHeight;
    if (hasProgress)
        height += progressHeight;
    // Rounded up, so a fractional height does not cut into the last row.
    return { int(std::ceil(width)), int(std::ceil(height)) };
}

Rect ToastStyle::closeButtonRect(float w, float) const
{
    int left = int(w - padding - closeSize), top = int(padding);
    return { left, top, left + int(closeSize), top + int(closeSize) };
}

Rect ToastStyle::iconRect(float height, bool hasProgress) const
{
    float bar = hasProgress ? progressHeight : 0;
    // Centred in the height above the bar: for a height of 83 with a bar of 3 and an icon of 20,
    // top is 40 - 10 = 30.
    int left = int(padding), top = int((height - bar) / 2 - iconSize / 2);
    return { left, top, left + int(iconSize), top + int(iconSize) };
}

std::vector<Rect> ToastStyle::actionRects(float, float height, const std::vector<std::string>& labels,
    bool hasProgress) const
{
    std::vector<Rect> rects;
    if (labels.empty())
        return rects;
    float bar = hasProgress ? progressHeight : 0;
    // Counted from the bottom edge, the reverse of the order in which measure() adds the parts, so
    // the row lands below the content whatever its height.
    int top = int(height - padding - bar - actionHeight);
    TextMeasurer measure(actionFont);
    float x = padding;
    for (const auto& label : labels) {
        // The 20 leaves 10 on each side of the centred label. A label 41.3 wide gets a button of
        // 62, and the next button starts 70 further right.
        int buttonWidth = int(std::ceil(measure.advance(label) + 20));
        int left = int(x);
        rects.push_back({ left, top, left + buttonWidth, top + int(actionHeight) });
        x += float(buttonWidth) + 8;
    }
    return rects;
}

void ToastStyle::paint(gfx::Canvas* canvas, const Rect& rect, const std::string& title,
    const std::vector<std::string>& lines, bool hasIcon, const std::vector<std::string>& actionLabels,
    float remaining, bool closeHovered, int hoveredAction) const
{
    if (!canvas)
        return;
    gfx::RectF box = rectF(rect);
    if (hasAlpha(shadowColor) && shadowBlur > 0) {
        gfx::Paint shadow = fillPaint(shadowColor, true);
        shadow.setBlurSigma(shadowBlur);
        canvas->drawRoundRect(box.offset(0, shadowOffsetY), cornerRadius, cornerRadius, shadow);
    }
    canvas->drawRoundRect(box, cornerRadius, cornerRadius, fillPaint(background, true));
    if (borderWidth > 0 && hasAlpha(borderColor))
        strokeInside(*canvas, box, cornerRadius, borderColor, borderWidth, true);

    // The cross reaches e to each side of its centre, 4.8 for a closeSize of 16, so it stays well
    // inside the area that closeButtonRect() reports.
    float cx = box.right - padding - closeSize / 2, cy = box.top + padding + closeSize / 2, e = 0.3f * closeSize;
    gfx::Paint pen = strokePaint(closeHovered ? closeHoverColor : closeColor, 1.5f, true);
    pen.setStrokeCap(gfx::StrokeCap::Round);
    canvas->drawLine(cx - e, cy - e, cx + e, cy + e, pen);
    canvas->drawLine(cx + e, cy - e, cx - e, cy + e, pen);

    float x = box.left + padding + (hasIcon ? iconSize + iconSpacing : 0);
    gfx::FontMetrics titleMetrics = fontMetrics(titleFont);
    // drawText takes a baseline; subtracting the negative ascent moves it down from the top of the
    // row.
    drawText(canvas, title, titleFont, x, box.top + padding - titleMetrics.ascent, titleColor);
    if (!lines.empty()) {
        gfx::FontMetrics m = fontMetrics(messageFont);
        float lineHeight = m.descent - m.ascent + m.leading;
        float top = box.top + padding + (titleMetrics.descent - titleMetrics.ascent) + titleSpacing;
        for (const auto& line : lines) {
            drawText(canvas, line, messageFont, x, top - m.ascent, messageColor);
            top += lineHeight;
        }
    }

    // A share of 0 or more stands for hasProgress. Toast passes −1 exactly when hasDuration() is
    // false, so these rectangles agree with those actionAt() tests.
    auto buttons = actionRects(box.width(), box.height(), actionLabels, remaining >= 0);
    gfx::FontMetrics actionMetrics = fontMetrics(actionFont);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        gfx::RectF button = rectF(buttons[i]);
        canvas->drawRoundRect(button, 4, 4,
            fillPaint(int(i) == hoveredAction ? actionHoverColor : actionColor, true));
        ShapedText label = layoutForPainting(actionLabels[i], actionFont);
        // Without a blob just the text is skipped; the button keeps its place, so the indices
        // still match the labels.
        if (label.blob)
            canvas->drawTextBlob(label.blob, button.centerX() - label.width / 2,
                button.centerY() - (actionMetrics.ascent + actionMetrics.descent) / 2, gfx::Paint(actionTextColor));
    }

    if (remaining >= 0) {
        int saved = canvas->save();
        // The bar is a plain rectangle along the bottom edge; without the clip its ends would
        // stick out past the card's rounded corners.
        canvas->clipRoundRect(box, cornerRadius, cornerRadius);
        canvas->drawRect({ box.left, box.bottom - progressHeight, box.left + std::min(1.0f, remaining) * box.width(),
                             box.bottom },
            fillPaint(progressColor, true));
        // Takes the clip off again, so that what the toast draws next, its icon and hidden count,
        // is not bound by it.
        canvas->restoreToCount(saved);
    }
}

} // namespace glimra::ui
