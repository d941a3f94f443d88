#pragma once

#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <string>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

struct Rect;

/** A framed, shadowed panel with a title and a description above its content. */
class CardStyle {
public:
    gfx::Color background;
    gfx::Color borderColor;
    float borderWidth; // 0: no outline (a transparent colour still strokes)
    float cornerRadius;
    gfx::Color titleColor;
    gfx::Color descriptionColor;
    Font titleFont;
    Font descriptionFont;
    float padding;
    float titleSpacing;
    float contentSpacing;
    gfx::Color shadowColor; // alpha 0: no shadow
    float shadowOffsetY;
    float shadowBlur; // sigma; 0: no shadow

    CardStyle(gfx::Color background, gfx::Color borderColor, float borderWidth, float cornerRadius,
        gfx::Color titleColor, gfx::Color descriptionColor, const Font& titleFont, const Font& descriptionFont,
        float padding, float titleSpacing, float contentSpacing, gfx::Color shadowColor, float shadowOffsetY,
        float shadowBlur)
        : background(background)
        , borderColor(borderColor)
        , borderWidth(borderWidth)
        , cornerRadius(cornerRadius)
        , titleColor(titleColor)
        , descriptionColor(descriptionColor)
        , titleFont(titleFont)
        , descriptionFont(descriptionFont)
        , padding(padding)
        , titleSpacing(titleSpacing)
        , contentSpacing(contentSpacing)
        , shadowColor(shadowColor)
        , shadowOffsetY(shadowOffsetY)
        , shadowBlur(shadowBlur)
    {
    }

    void paintBackground(gfx::Canvas* canvas, const Rect& rect) const;
    void paintTitle(gfx::Canvas* canvas, float x, float baseline, const std::string& title) const;
    void paintDescription(gfx::Canvas* canvas, float x, float baseline, const std::string& description) const;
    /** 0 without a title; else the title's line height, plus spacing and the description's when there is one. */
    float measureHeader(const std::string& title, const std::string& description) const;
};

} // namespace glimra::ui
