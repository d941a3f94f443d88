#pragma once

#include "glimra/common/geometry.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <array>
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

/** Variants 0 to 3: solid, soft, destructive, outline. Each text stays readable on its fill or, for the outline, on the window. */
using BadgeVariants = std::array<BadgeColors, 4>;
inline constexpr BadgeVariants lightBadgeVariants { {
    { 0xff1a1a1a, 0xffffffff, 0x00000000 },
    { 0xffe5e5e5, 0xff171717, 0x00000000 },
    { 0xffdc2626, 0xffffffff, 0x00000000 },
    { 0x00000000, 0xff171717, 0xffa3a3a3 },
} };
inline constexpr BadgeVariants darkBadgeVariants { {
    { 0xffe5e5e5, 0xff171717, 0x00000000 },
    { 0xff404040, 0xfffafafa, 0x00000000 },
    { 0xffdc2626, 0xffffffff, 0x00000000 },
    { 0x00000000, 0xfffafafa, 0xff737373 },
} };

/**
 * A small rounded tag with a text and an optional close mark. Variants 0 to 3
 * take their colours from `variants` (the theme's light or dark set); any
 * other variant uses the style's own.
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
    BadgeVariants variants = lightBadgeVariants;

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
