#pragma once

#include "glimra/ui/buttonLook.h"
#include "glimra/ui/buttonStyle.h"

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/** A round check control with a label; no widget of the framework uses it yet. */
class RadioButtonStyle : public ButtonStyle {
public:
    gfx::Color dot;
    float circleRadius;
    float dotRadius;
    float spacing; // between circle and label

    RadioButtonStyle(gfx::Color background, gfx::Color dot, gfx::Color text, gfx::Color border, float borderWidth,
        float circleRadius, float dotRadius, float spacing, const Font& font)
        : ButtonStyle(background, text, border, borderWidth, 0.0f, font, true)
        , dot(dot)
        , circleRadius(circleRadius)
        , dotRadius(dotRadius)
        , spacing(spacing)
    {
    }

    void paint(const ButtonLook& button, gfx::Canvas* canvas) const;
};

} // namespace glimra::ui
