#pragma once

#include "glimra/ui/buttonLook.h"
#include "glimra/ui/buttonStyle.h"

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/** Check boxes: a square box, a check mark when checked, and the label right of the box. */
class CheckBoxStyle : public ButtonStyle {
public:
    gfx::Color checkMark;
    float boxSize; // for a switch: the track width
    float spacing; // between box and label
    gfx::Color checkedBackground = 0; // optional box fill while checked

    CheckBoxStyle(gfx::Color background, gfx::Color checkMark, gfx::Color text, gfx::Color border, float borderWidth,
        float boxSize, float spacing, const Font& font = Font(), gfx::Color checkedBackground = 0)
        : ButtonStyle(background, text, border, borderWidth, 0.0f, font, true)
        , checkMark(checkMark)
        , boxSize(boxSize)
        , spacing(spacing)
        , checkedBackground(checkedBackground)
    {
    }

    /**
     * Square boxes keep their border when checked; rounded boxes (cornerRadius
     * > 0) drop it while checked. While focused, a ring in `focusBorder`
     * (when set) lines the box.
     */
    virtual void paint(const ButtonLook& box, gfx::Canvas* canvas) const;
};

} // namespace glimra::ui
