#pragma once

#include "glimra/ui/buttonLook.h"
#include "glimra/ui/buttonStyle.h"

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/** Push buttons: fill, border, an optional icon and a label, centred together. */
class PushButtonStyle : public ButtonStyle {
public:
    float paddingX = 12;     // room either side of the content where the button has it
    float iconSize = 20;
    float iconSpacing = 8;   // between icon and label

    PushButtonStyle(gfx::Color background, gfx::Color text, gfx::Color border, float borderWidth, float cornerRadius,
        const Font& font = Font(), float paddingX = 12, float iconSize = 20, float iconSpacing = 8)
        : ButtonStyle(background, text, border, borderWidth, cornerRadius, font, true)
        , paddingX(paddingX)
        , iconSize(iconSize)
        , iconSpacing(iconSpacing)
    {
    }

    /**
     * A focused button shows a focus ring in `focusBorder` in place of its
     * border (when that colour is set), so focus and hover look different.
     * The content is centred, so it keeps paddingX either side where the
     * button leaves that room. A label is cut only where the inside of the
     * border beside the icon is narrower than the label: it then shows its
     * beginning, elided at a cluster boundary, in every script (fitLine).
     */
    void paint(const ButtonLook& button, gfx::Canvas* canvas) const;
};

} // namespace glimra::ui
