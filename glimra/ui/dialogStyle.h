#pragma once

#include "glimra/common/geometry.h"
#include "glimra/gfx/color.h"

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/** The background, outline and text colour of a modal dialog. */
class DialogStyle {
public:
    gfx::Color background;
    gfx::Color textColor; // the dialog's own text (a message box's message)
    gfx::Color borderColor;
    float borderWidth; // 0: no outline
    float cornerRadius; // 0: square corners

    DialogStyle(gfx::Color background, gfx::Color textColor, gfx::Color borderColor, float borderWidth,
        float cornerRadius)
        : background(background)
        , textColor(textColor)
        , borderColor(borderColor)
        , borderWidth(borderWidth)
        , cornerRadius(cornerRadius)
    {
    }

    /**
     * Fills the dirty rectangle and strokes the outline along the dialog's own
     * rectangle {0, 0, size}, centred on its edge (half of it falls outside and is
     * clipped away).
     */
    void paint(Size dialogSize, gfx::Canvas* canvas, const Rect& dirty) const;
};

} // namespace glimra::ui
