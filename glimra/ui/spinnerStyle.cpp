/*
 * Draws a ring of twelve spokes, shaded from the active towards the inactive colour, with an
 * optional label centred below. Each paint sizes the ring from the area it is given, refreshes the
 * cached outline if the spoke's size changed, then draws that one outline twelve times under
 * different rotations and colours. Painting writes the cache, so it is not const.
 */
#include "glimra/ui/spinnerStyle.h"

#include "glimra/gfx/canvas.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace glimra::ui {

void SpinnerStyle::rebuildSpokes(float length, float width)
{
    if (length == cachedSpokeLength && width == cachedSpokeWidth && !spokePath.isEmpty())
        return;
    // Without the reset the new capsule would join the old one in the path.
    spokePath.reset();
    spokePath.addRoundRect({ -width / 2, -length, width / 2, 0 }, width / 2, width / 2);
    cachedSpokeLength = length;
    cachedSpokeWidth = width;
}

gfx::Color SpinnerStyle::spokeColor(int i, int k) const
{
    // The second modulo keeps the result in 0 to 11 when i is below k: i 0 and k 1 give 11, not
    // -1.
    int behind = ((i - k) % 12 + 12) % 12;
    float o = std::max(1.0f - float(behind) / 12.0f, 0.1f);
    auto channel = [o](std::uint8_t active, std::uint8_t inactive) {
        return std::uint8_t((float(active) - float(inactive)) * o + float(inactive));
    };
    return gfx::makeArgb(0xff, channel(gfx::redOf(activeColor), gfx::redOf(inactiveColor)),
        channel(gfx::greenOf(activeColor), gfx::greenOf(inactiveColor)),
        channel(gfx::blueOf(activeColor), gfx::blueOf(inactiveColor)));
}

void SpinnerStyle::paint(gfx::Canvas* canvas, float width, float height, std::string_view label, float angle)
{
    if (!canvas)
        return;
    bool hasLabel = !label.empty();
    float box = hasLabel ? std::min(0.6f * height, width) : std::min(height, width);
    rebuildSpokes(0.15f * box, spokeWidth);
    if (spokePath.isEmpty())
        return;
    float cx = width / 2, cy = hasLabel ? box / 2 + 10 : height / 2;
    int k = int(angle / 360.0f * 12.0f);
    for (int i = 0; i < 12; ++i) {
        int saved = canvas->save();
        canvas->translate(cx, cy);
        canvas->rotate(float(i) * 30.0f);
        // This shift acts on the outline before the rotation does, so each spoke moves outwards
        // along its own direction and its tip ends at 0.35 + 0.15 = half the box.
        canvas->translate(0, -0.35f * box);
        canvas->drawPath(spokePath, gfx::Paint(spokeColor(i, k)));
        canvas->restoreToCount(saved);
    }
    if (hasLabel) {
        ShapedText shaped = layoutForPainting(label, labelFont);
        if (shaped.blob)
            canvas->drawTextBlob(shaped.blob, (width - shaped.width) / 2, box + 20 - fontMetrics(labelFont).ascent,
                gfx::Paint(labelColor));
    }
}

} // namespace glimra::ui
