#include "glimra/ui/toastStyle.h"

#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textLines.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>
#include <cmath>

namespace glimra::ui {

using namespace styleSupport;

namespace {

std::size_t characterLength(std::string_view text, std::size_t pos)
{
    auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC0 && lead <= 0xDF ? 2 : 1;
    return std::min(length, text.size() - pos);
}

// Breaks one paragraph that does not fit.
void wrapParagraph(std::string_view rest, float maxWidth, const TextMeasurer& measure, std::vector<std::string>& lines)
{
    while (!rest.empty()) {
        if (measure.advance(rest) <= maxWidth) {
            lines.emplace_back(rest);
            return;
        }
        std::size_t candidate = std::string_view::npos;
        for (std::size_t space = rest.find(' '); space != std::string_view::npos; space = rest.find(' ', space + 1)) {
            if (measure.advance(rest.substr(0, space)) > maxWidth)
                break;
            candidate = space;
        }
        if (candidate != std::string_view::npos) {
            lines.emplace_back(rest.substr(0, candidate));
            rest.remove_prefix(candidate + 1);
            continue;
        }
        // A word wider than the line: break it at whole characters, one at least.
        std::size_t end = characterLength(rest, 0);
        float width = measure.advance(rest.substr(0, end));
        while (end < rest.size()) {
            std::size_t next = end + characterLength(rest, end);
            width += measure.advance(rest.substr(end, next - end));
            if (width > maxWidth)
                break;
            end = next;
        }
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
}

} // namespace

std::vector<std::string> ToastStyle::wrapLines(const std::string& text, float maxWidth) const
{
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    TextMeasurer measure(messageFont);
    for (const std::string& paragraph : splitLines(text)) {
        if (paragraph.empty() || measure.advance(paragraph) <= maxWidth)
            lines.push_back(paragraph);
        else
            wrapParagraph(paragraph, maxWidth, measure, lines);
    }
    return lines;
}

float ToastStyle::textColumnWidth(bool hasIcon) const
{
    float column = width - 2 * padding - closeSize - 4;
    return hasIcon ? column - (iconSize + iconSpacing) : column;
}

Size ToastStyle::measure(const std::string&, const std::string& message, bool hasIcon, int actionCount,
    const std::vector<std::string>&, bool hasProgress) const
{
    gfx::FontMetrics title = fontMetrics(titleFont);
    float content = title.descent - title.ascent;
    if (!message.empty()) {
        gfx::FontMetrics m = fontMetrics(messageFont);
        float lineHeight = m.descent - m.ascent + m.leading;
        content += titleSpacing + float(wrapLines(message, textColumnWidth(hasIcon)).size()) * lineHeight;
    }
    if (hasIcon)
        content = std::max(content, iconSize);
    float height = content + 2 * padding;
    if (actionCount > 0)
        height += actionRowSpacing + actionHeight;
    if (hasProgress)
        height += progressHeight;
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
    int top = int(height - padding - bar - actionHeight);
    TextMeasurer measure(actionFont);
    float x = padding;
    for (const auto& label : labels) {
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

    float cx = box.right - padding - closeSize / 2, cy = box.top + padding + closeSize / 2, e = 0.3f * closeSize;
    gfx::Paint pen = strokePaint(closeHovered ? closeHoverColor : closeColor, 1.5f, true);
    pen.setStrokeCap(gfx::StrokeCap::Round);
    canvas->drawLine(cx - e, cy - e, cx + e, cy + e, pen);
    canvas->drawLine(cx + e, cy - e, cx - e, cy + e, pen);

    float x = box.left + padding + (hasIcon ? iconSize + iconSpacing : 0);
    gfx::FontMetrics titleMetrics = fontMetrics(titleFont);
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

    auto buttons = actionRects(box.width(), box.height(), actionLabels, remaining >= 0);
    gfx::FontMetrics actionMetrics = fontMetrics(actionFont);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        gfx::RectF button = rectF(buttons[i]);
        canvas->drawRoundRect(button, 4, 4,
            fillPaint(int(i) == hoveredAction ? actionHoverColor : actionColor, true));
        ShapedText label = layoutForPainting(actionLabels[i], actionFont);
        if (label.blob)
            canvas->drawTextBlob(label.blob, button.centerX() - label.width / 2,
                button.centerY() - (actionMetrics.ascent + actionMetrics.descent) / 2, gfx::Paint(actionTextColor));
    }

    if (remaining >= 0) {
        int saved = canvas->save();
        canvas->clipRoundRect(box, cornerRadius, cornerRadius);
        canvas->drawRect({ box.left, box.bottom - progressHeight, box.left + std::min(1.0f, remaining) * box.width(),
                             box.bottom },
            fillPaint(progressColor, true));
        canvas->restoreToCount(saved);
    }
}

} // namespace glimra::ui
