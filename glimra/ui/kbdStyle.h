#pragma once

#include "glimra/common/geometry.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <cstdint>
#include <memory>
#include <string>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/** A keycap showing one key name, with a one-pixel edge under its face. */
class KbdStyle {
public:
    gfx::Color background;
    gfx::Color textColor;
    gfx::Color borderColor;
    gfx::Color shadowColor;
    float cornerRadius;
    Font font;
    std::int32_t paddingX;
    std::int32_t paddingY;
    float borderWidth; // 0: no outline

    KbdStyle(gfx::Color background, gfx::Color textColor, gfx::Color borderColor, gfx::Color shadowColor,
        float cornerRadius, const Font& font, std::int32_t paddingX, std::int32_t paddingY, float borderWidth)
        : background(background)
        , textColor(textColor)
        , borderColor(borderColor)
        , shadowColor(shadowColor)
        , cornerRadius(cornerRadius)
        , font(font)
        , paddingX(paddingX)
        , paddingY(paddingY)
        , borderWidth(borderWidth)
    {
    }
    virtual ~KbdStyle() = default;

    /** The face fills rect less its top and bottom rows; the text is centred on its ink. */
    virtual void paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const;
    /** The ink size of the key name (cut to whole pixels) plus paddings, plus 2 for the edge. */
    virtual Size sizeFor(const std::string& text) const;

    /** A process-wide instance with the light theme's values. */
    static const std::shared_ptr<KbdStyle>& defaultStyle();
};

} // namespace glimra::ui
