#pragma once

#include "glimra/ui/buttonLook.h"
#include "glimra/ui/buttonStyle.h"
#include "glimra/ui/textElision.h"

#include <string_view>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/** Push buttons: fill, border, an optional icon and a label, centred together. */
class PushButtonStyle : public ButtonStyle {
public:
    float paddingX = 12;     // room either side of the content, which a cut label keeps too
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
     * The width that shows `text` whole, beside the icon when `withIcon`, with
     * paddingX either side: the label measured as paint lays it out, in this
     * style's font, size and weight, rounded up. Pages size buttons by it.
     */
    int widthFor(std::string_view text, bool withIcon) const;
    /**
     * The least width in which the button still shows what it holds: paddingX
     * either side of the icon and, for a label, of "…" alone.
     */
    int leastWidthFor(std::string_view text, bool withIcon) const;

    /**
     * The label as a button of that look shows it: whole where it fits
     * between the paddings beside the icon, else its beginning elided with
     * "…" at a cluster boundary, in every script (fitLine); nothing without
     * a label or where not even "…" fits.
     */
    FittedLine shownLabel(const ButtonLook& button) const;

    /**
     * A focused button shows a focus ring in `focusBorder` in place of its
     * border (when that colour is set), so focus and hover look different.
     * The icon and shownLabel are centred together, so the content keeps
     * paddingX either side wherever the button is at least leastWidthFor.
     */
    void paint(const ButtonLook& button, gfx::Canvas* canvas) const;

private:
    /** What the icon takes across beside the label, its spacing included when there is a label. */
    float iconRoom(bool withIcon, bool withText) const;
};

} // namespace glimra::ui
