#pragma once

#include "glimra/common/geometry.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <cstdint>
#include <string>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/** A tooltip: measured and painted from its text, shown after `delay`. */
class TooltipStyle {
public:
    gfx::Color background;
    gfx::Color textColor;
    gfx::Color borderColor; // alpha 0: no outline
    float borderWidth;      // 0: no outline
    float cornerRadius;
    gfx::Color shadowColor; // alpha 0: no shadow
    float paddingX;
    float paddingY;
    Font font;
    std::int64_t delay; // milliseconds the pointer must rest

    TooltipStyle(gfx::Color background, gfx::Color textColor, gfx::Color borderColor, float borderWidth,
        float cornerRadius, gfx::Color shadowColor, float paddingX, float paddingY, const Font& font,
        std::int64_t delay)
        : background(background)
        , textColor(textColor)
        , borderColor(borderColor)
        , borderWidth(borderWidth)
        , cornerRadius(cornerRadius)
        , shadowColor(shadowColor)
        , paddingX(paddingX)
        , paddingY(paddingY)
        , font(font)
        , delay(delay)
    {
    }
    virtual ~TooltipStyle() = default;

    /** The widest line and the lines' height with paddings, rounded up. */
    Size measure(const std::string& text) const;
    virtual void paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const;
};

} // namespace glimra::ui
