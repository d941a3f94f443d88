#pragma once

#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <utility>

namespace glimra::ui {

/**
 * The common look of clickable controls: a normal colour pair, one optional
 * pair per interaction state, border, corner radius and font. An optional
 * colour with alpha 0 is not set and leaves the normal colour in place.
 */
class ButtonStyle {
public:
    gfx::Color background;
    gfx::Color text;
    gfx::Color border;
    float borderWidth;  // 0 or less: no border
    float cornerRadius; // 0 or less: square corners
    Font font;
    bool antiAlias;
    gfx::Color hoverBackground = 0;
    gfx::Color hoverText = 0;
    gfx::Color pressedBackground = 0;
    gfx::Color pressedText = 0;
    gfx::Color disabledBackground = 0;
    gfx::Color disabledText = 0;
    gfx::Color focusBorder = 0; // the focus ring of a push button, check box or switch

    ButtonStyle(gfx::Color background, gfx::Color text, gfx::Color border, float borderWidth, float cornerRadius,
        const Font& font, bool antiAlias)
        : background(background)
        , text(text)
        , border(border)
        , borderWidth(borderWidth)
        , cornerRadius(cornerRadius)
        , font(font)
        , antiAlias(antiAlias)
    {
    }
    virtual ~ButtonStyle() = default;

    /**
     * (fill, label) for an interaction state (0 normal, 1 hovered, 2 pressed,
     * 3 disabled): the state's colours where they are set, member by member.
     */
    std::pair<gfx::Color, gfx::Color> stateColors(int state) const;
};

} // namespace glimra::ui
