#pragma once

#include "glimra/gfx/color.h"

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/** A value slider, horizontal or vertical; no widget of the framework uses it yet. */
class SliderStyle {
public:
    gfx::Color trackColor;
    gfx::Color fillColor;
    gfx::Color thumbColor;
    gfx::Color thumbBorderColor;
    gfx::Color shadowColor;
    float trackThickness;
    float trackRadius;
    float thumbRadius;
    float thumbBorderWidth; // 0: no outline
    float shadowOffset;

    SliderStyle(gfx::Color trackColor, gfx::Color fillColor, gfx::Color thumbColor, gfx::Color thumbBorderColor,
        gfx::Color shadowColor, float trackThickness, float trackRadius, float thumbRadius, float thumbBorderWidth,
        float shadowOffset)
        : trackColor(trackColor)
        , fillColor(fillColor)
        , thumbColor(thumbColor)
        , thumbBorderColor(thumbBorderColor)
        , shadowColor(shadowColor)
        , trackThickness(trackThickness)
        , trackRadius(trackRadius)
        , thumbRadius(thumbRadius)
        , thumbBorderWidth(thumbBorderWidth)
        , shadowOffset(shadowOffset)
    {
    }

    /**
     * The track inset by the thumb radius at both ends, the filled share
     * (value − minimum) / (maximum − minimum), not clamped, and the thumb at
     * its end. A vertical slider (orientation other than 0) fills from the bottom.
     */
    void paint(gfx::Canvas* canvas, float width, float height, double value, double minimum, double maximum,
        int orientation) const;
};

} // namespace glimra::ui
