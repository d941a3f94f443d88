/*
 * Picks the fill and label colours for an interaction state, starting from the normal pair.
 */
#include "glimra/ui/buttonStyle.h"

namespace glimra::ui {

std::pair<gfx::Color, gfx::Color> ButtonStyle::stateColors(int state) const
{
    gfx::Color fill = background, label = text;
    auto take = [&](gfx::Color stateFill, gfx::Color stateLabel) {
        // Fill and label are judged apart: with hoverBackground set and hoverText 0, state 1 gives
        // the hover fill with the normal label.
        if (gfx::alphaOf(stateFill) != 0)
            fill = stateFill;
        if (gfx::alphaOf(stateLabel) != 0)
            label = stateLabel;
    };
    switch (state) {
    case 1:
        take(hoverBackground, hoverText);
        break;
    case 2:
        take(pressedBackground, pressedText);
        break;
    case 3:
        take(disabledBackground, disabledText);
        break;
    default:
        break;
    }
    return { fill, label };
}

} // namespace glimra::ui
