/*
 * Draws a check box as a switch in one pass: the track, the thumb with its shadow, then the focus
 * ring and the label when there are any. The checked flag picks the base track colour and the
 * thumb's side; the interaction state then tints that colour.
 */
#include "glimra/ui/toggleSwitchStyle.h"

#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

namespace glimra::ui {

using namespace styleSupport;

gfx::Color ToggleSwitchStyle::trackColorFor(gfx::Color color, int state)
{
    std::uint32_t r = gfx::redOf(color), g = gfx::greenOf(color), b = gfx::blueOf(color), a = gfx::alphaOf(color);
    auto scaled = [](std::uint32_t channel, float factor) { return std::uint32_t(float(channel) * factor); };
    switch (state) {
    case 3:
        return gfx::makeArgb(0x80, std::uint8_t((r + 255) / 2), std::uint8_t((g + 255) / 2),
            std::uint8_t((b + 255) / 2));
    case 2:
        return gfx::makeArgb(std::uint8_t(a), std::uint8_t(scaled(r, 0.8f)), std::uint8_t(scaled(g, 0.8f)),
            std::uint8_t(scaled(b, 0.8f)));
    case 1:
        return gfx::makeArgb(std::uint8_t(a), std::uint8_t(scaled(r, 0.9f)), std::uint8_t(scaled(g, 0.9f)),
            std::uint8_t(scaled(b, 0.9f)));
    default:
        return color;
    }
}

void ToggleSwitchStyle::paint(const ButtonLook& box, gfx::Canvas* canvas) const
{
    if (!canvas)
        return;
    float h = float(box.size.height);
    gfx::Color track = trackColorFor(box.checked ? trackOn : trackOff, box.state);
    // The track is centred in the height: a box 30 high with a track of 20 puts its top at 5.
    float top = (h - trackHeight) / 2;
    canvas->drawRoundRect({ 0, top, trackWidth, top + trackHeight }, trackHeight / 2, trackHeight / 2,
        fillPaint(track, false));

    // The inset is kept on both sides of the thumb. A track of 40 by 20 with inset 2 gives radius
    // 8, and a centre at x 10 when off and 30 when on.
    float radius = (trackHeight - 2 * thumbInset) / 2;
    float cx = box.checked ? trackWidth - thumbInset - radius : thumbInset + radius;
    float cy = top + trackHeight / 2;
    canvas->drawCircle(cx, cy + 1.0f, radius, fillPaint(0x28000000, true));
    canvas->drawCircle(cx, cy, radius, fillPaint(thumb, true));
    if (box.focused)
        drawFocusRing(*canvas, { cx - radius, cy - radius, cx + radius, cy + radius }, radius, focusBorder);

    if (!box.text.empty()) {
        // A disabled text colour with alpha 0 counts as unset, so the label keeps its normal
        // colour.
        gfx::Color label = box.state == 3 && hasAlpha(disabledText) ? disabledText : text;
        drawText(canvas, box.text, font, trackWidth + spacing, centredBaseline(fontMetrics(font), 0, h), label);
    }
}

} // namespace glimra::ui
