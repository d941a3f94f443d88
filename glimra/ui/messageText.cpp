/*
 * Draws lines that were wrapped beforehand, each one line height below the one before, starting at
 * the widget's top. textHeight and paint take that height from the same helper, so the measured
 * height and the painted lines agree.
 */
#include "glimra/ui/messageText.h"

#include "glimra/ui/dialog.h"
#include "glimra/ui/dialogStyle.h"
#include "glimra/ui/textPainter.h"

#include <cmath>

namespace glimra::ui {

namespace {

float messageLineHeight(const Font& font)
{
    const gfx::FontMetrics metrics = fontMetrics(font);
    // ascent is negative, measured up from the baseline, so subtracting it adds: ascent -12,
    // descent 3 and leading 1 give 16.
    return metrics.descent - metrics.ascent + metrics.leading;
}

} // namespace

MessageText::MessageText(std::vector<std::string> lines, const Font& font)
    : m_lines(std::move(lines))
    , m_font(font)
{
}

MessageText::~MessageText() = default;

int MessageText::textHeight() const { return int(std::ceil(float(m_lines.size()) * messageLineHeight(m_font))); }

void MessageText::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    const auto* dialog = dynamic_cast<const Dialog*>(window());
    const gfx::Color color = dialog && dialog->dialogStyle() ? dialog->dialogStyle()->textColor : 0xff000000;
    const float ascent = fontMetrics(m_font).ascent;
    const float lineHeight = messageLineHeight(m_font);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const float top = float(i) * lineHeight;
        // Lines that lie wholly above or below the dirty area are skipped.
        if (top > float(dirty.bottom) || top + lineHeight < float(dirty.top))
            continue;
        drawText(canvas, m_lines[i], m_font, 0, top - ascent, color);
    }
}

} // namespace glimra::ui
