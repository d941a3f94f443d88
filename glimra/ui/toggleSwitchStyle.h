#pragma once

#include "glimra/ui/checkBoxStyle.h"
#include "glimra/ui/theme.h"

namespace glimra::ui {

/** A check box drawn as a pill-shaped switch with a sliding thumb. */
class ToggleSwitchStyle : public CheckBoxStyle {
public:
    gfx::Color trackOff;
    gfx::Color trackOn;
    gfx::Color thumb;
    float trackWidth;
    float trackHeight; // the track's corner radius is half of it
    float thumbInset;  // between the thumb and the track's edge

    ToggleSwitchStyle(gfx::Color trackOff, gfx::Color trackOn, gfx::Color thumb, gfx::Color text, float trackWidth,
        float trackHeight, float thumbInset, float spacing, const Font& font)
        : CheckBoxStyle(0, 0, text, 0, 0.0f, trackWidth, spacing, font, 0)
        , trackOff(trackOff)
        , trackOn(trackOn)
        , thumb(thumb)
        , trackWidth(trackWidth)
        , trackHeight(trackHeight)
        , thumbInset(thumbInset)
    {
        focusBorder = accentColor; // rings the thumb while the switch has the keyboard focus
    }

    void paint(const ButtonLook& box, gfx::Canvas* canvas) const override;

    /**
     * The track colour in an interaction state: disabled blends each channel
     * halfway to white at alpha 0x80, pressed darkens to 80 %, hovered to 90 %.
     */
    static gfx::Color trackColorFor(gfx::Color color, int state);
};

} // namespace glimra::ui
