/*
 * Measures and paints push buttons. Measuring, fitting the label and painting share the same
 * paddings and iconRoom, so a button sized by widthFor has room for its whole label; a change to
 * one of them has to reach the others.
 */
#include "glimra/ui/pushButtonStyle.h"

#include "glimra/ui/image.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>
#include <cmath>

namespace glimra::ui {

using namespace styleSupport;

namespace {

constexpr std::string_view ellipsis = "\u2026";

bool showsIcon(const ButtonLook& button) { return button.icon && button.icon->isValid(); }

} // namespace

float PushButtonStyle::iconRoom(bool withIcon, bool withText) const
{
    // With the default sizes this is 28 beside a label, 20 for an icon alone and 0 without an
    // icon.
    return withIcon ? iconSize + (withText ? iconSpacing : 0) : 0;
}

int PushButtonStyle::widthFor(std::string_view text, bool withIcon) const
{
    // textAdvance is the width of the layout paint draws (layoutForPainting), in the same font.
    const float label = text.empty() ? 0 : textAdvance(text, font);
    // Rounded up because a lost fraction would elide the label: 24 of padding, 28 for the icon and
    // a label of 50.3 make 102.3, so 103.
    return int(std::ceil(2 * paddingX + iconRoom(withIcon, !text.empty()) + label));
}

int PushButtonStyle::leastWidthFor(std::string_view text, bool withIcon) const
{
    // Empty text stays empty, so an icon-only button counts neither ellipsis nor spacing: 24 + 20
    // = 44 by default.
    return widthFor(text.empty() ? std::string_view() : ellipsis, withIcon);
}

FittedLine PushButtonStyle::shownLabel(const ButtonLook& button) const
{
    if (button.text.empty())
        return {};
    // The spacing always counts here, since an empty label has already returned.
    const float room = float(button.size.width) - 2 * paddingX - iconRoom(showsIcon(button), true);
    return fitLine(button.text, font, 0, room);
}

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

    const bool hasIcon = showsIcon(button);
    const ShapedText shaped = shownLabel(button).shaped;
    // The blob decides, not the text: when no part of the label fits, the icon is centred without
    // spacing after it.
    const float content = iconRoom(hasIcon, bool(shaped.blob)) + shaped.width;

    // Centred: a button narrower than its least width keeps its content inside the border.
    float x = std::max((w - content) / 2, std::max(borderWidth, 0.0f));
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
