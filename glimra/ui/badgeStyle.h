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

struct BadgeColors {
    gfx::Color background;
    gfx::Color foreground;
    gfx::Color border;
};

/**
 * A small rounded tag with a text and an optional close mark. Variants 0 to 3
 * have fixed colours in every theme; any other variant uses the style's own.
 */
class BadgeStyle {
public:
    gfx::Color background; // the custom variant's colours
    gfx::Color foreground;
    gfx::Color border;
    float borderWidth; // 0: no border
    float cornerRadius;
    Font font;
    std::int32_t paddingX; // left of the text, right of the text or of the close mark
    std::int32_t paddingY;
    std::int32_t iconSize; // side of the close-mark area
    std::int32_t iconGap;  // between text and close-mark area

    BadgeStyle(gfx::Color background, gfx::Color foreground, gfx::Color border, float borderWidth, float cornerRadius,
        const Font& font, std::int32_t paddingX, std::int32_t paddingY, std::int32_t iconSize, std::int32_t iconGap)
        : background(background)
        , foreground(foreground)
        , border(border)
        , borderWidth(borderWidth)
        , cornerRadius(cornerRadius)
        , font(font)
        , paddingX(paddingX)
        , paddingY(paddingY)
        , iconSize(iconSize)
        , iconGap(iconGap)
    {
    }
    virtual ~BadgeStyle() = default;

    virtual void paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text, int variant, bool closable,
        bool closeHovered) const;
    /** Text ink width (rounded up) and paddings, plus the close mark's room when closable. */
    virtual Size sizeFor(const std::string& text, bool closable) const;
    /** The close-mark area right of the text, centred vertically. */
    virtual Rect iconRect(const Rect& rect, const std::string& text) const;
    virtual BadgeColors colorsFor(int variant) const;

    /** A process-wide instance with the light theme's values. */
    static const std::shared_ptr<BadgeStyle>& defaultStyle();
};

} // namespace glimra::ui
