#pragma once

#include "glimra/gfx/color.h"
#include "glimra/gfx/path.h"
#include "glimra/ui/font.h"

#include <string_view>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/**
 * The activity spinner: a wheel of twelve spokes whose brightness runs round
 * as the angle advances, with an optional label below. Painting caches the
 * spoke outline in the style, so every spinner holds its own instance.
 */
class SpinnerStyle {
public:
    gfx::Color activeColor;   // the leading spoke
    gfx::Color inactiveColor; // what the others fade towards
    float spokeWidth;
    gfx::Color labelColor;
    Font labelFont;
    gfx::Path spokePath; // one spoke: a capsule pointing up from the origin
    float cachedSpokeLength = -1;
    float cachedSpokeWidth = -1;

    SpinnerStyle(gfx::Color activeColor, gfx::Color inactiveColor, float spokeWidth, gfx::Color labelColor,
        const Font& labelFont)
        : activeColor(activeColor)
        , inactiveColor(inactiveColor)
        , spokeWidth(spokeWidth)
        , labelColor(labelColor)
        , labelFont(labelFont)
    {
    }

    /** The wheel for a spinner of that size at `angle` degrees, and the label 20 below it when there is one. */
    void paint(gfx::Canvas* canvas, float width, float height, std::string_view label, float angle);
    /** Rebuilds the spoke outline when the size changed. */
    void rebuildSpokes(float length, float width);

    /** The colour of spoke i (0 pointing up, clockwise) when spoke k leads. */
    gfx::Color spokeColor(int i, int k) const;
};

} // namespace glimra::ui
