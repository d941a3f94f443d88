#include "glimra/ui/pushButtonStyle.h"

#include "glimra/ui/image.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace glimra::ui {

using namespace styleSupport;

void PushButtonStyle::paint(const ButtonLook& button, gfx::Canvas* canvas) const
{
    if (!canvas)
        return;
    float w = float(button.size.width), h = float(button.size.height);
    auto [fill, label] = stateColors(button.state);
    gfx::RectF box { 0, 0, w, h };
    drawRoundedOrPlain(*canvas, box, cornerRadius, fillPaint(fill, false));
    if (button.focused && hasAlpha(focusBorder))
        drawFocusRing(*canvas, box, cornerRadius, focusBorder);
    else if (borderWidth > 0)
        strokeInside(*canvas, box, cornerRadius, border, borderWidth, antiAlias);

    bool hasIcon = button.icon && button.icon->isValid();
    bool hasText = !button.text.empty();
    const float iconRoom = hasIcon ? iconSize + (hasText ? iconSpacing : 0) : 0;
    // The label's place is all the border holds beside the icon: pages size
    // buttons to their labels with less than the padding, which then gives
    // way, evenly, before the label does.
    const float inset = std::max(borderWidth, 0.0f);
    const ShapedText shaped = hasText ? fitLine(button.text, font, 0, w - 2 * inset - iconRoom).shaped : ShapedText {};
    const float content = iconRoom + shaped.width;

    float x = std::max((w - content) / 2, inset);
    if (hasIcon) {
        float top = (h - iconSize) / 2;
        button.icon->draw(canvas, { int(x), int(top), int(x + iconSize), int(top + iconSize) });
        x += iconSize + iconSpacing;
    }
    if (shaped.blob) {
        float baseline = centredBaseline(fontMetrics(font), 0, h);
        canvas->drawTextBlob(shaped.blob, x, baseline, gfx::Paint(label));
    }
}

} // namespace glimra::ui
