#pragma once

#include "glimra/gfx/color.h"

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/** A horizontal bar showing a value inside a range. */
class ProgressIndicatorStyle {
public:
    gfx::Color trackColor;
    gfx::Color fillColor;
    gfx::Color borderColor;
    float borderWidth;  // 0: no outline
    float cornerRadius; // 0: square corners

    ProgressIndicatorStyle(gfx::Color trackColor, gfx::Color fillColor, gfx::Color borderColor, float borderWidth,
        float cornerRadius)
        : trackColor(trackColor)
        , fillColor(fillColor)
        , borderColor(borderColor)
        , borderWidth(borderWidth)
        , cornerRadius(cornerRadius)
    {
    }

    /**
     * Track, the filled share (value − minimum) / (maximum − minimum) of the
     * width when value > minimum and the range is positive, then the outline.
     */
    void paint(gfx::Canvas* canvas, float width, float height, double value, double minimum, double maximum) const;
};

} // namespace glimra::ui
