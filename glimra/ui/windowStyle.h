#pragma once

#include "glimra/gfx/color.h"

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

struct Rect;

/** The background of a top-level window. */
class WindowStyle {
public:
    gfx::Color background;
    gfx::Color surfaceColor;            // not read by the framework: for applications deriving a look
    gfx::Color textColor;       // not read by the framework either
    gfx::Color focusRing = 0;   // round the widget the keyboard focused (Tab), over everything else; alpha 0: none

    WindowStyle(gfx::Color background, gfx::Color surfaceColor, gfx::Color textColor)
        : background(background)
        , surfaceColor(surfaceColor)
        , textColor(textColor)
    {
    }

    /** Fills the dirty rectangle (window coordinates) with the background, behind the window's widgets. */
    void paint(gfx::Canvas* canvas, const Rect& dirty) const;
};

} // namespace glimra::ui
