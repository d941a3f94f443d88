#pragma once

#include "glimra/gfx/color.h"
#include "glimra/gfx/rectF.h"

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

struct Rect;

/** The scroll bars of a scroll view; the view computes where bar and thumb lie. */
class ScrollViewStyle {
public:
    gfx::Color track; // alpha 0: no track
    gfx::Color thumb;
    gfx::Color thumbHover;
    gfx::Color thumbDragging;
    float thickness;
    float cornerRadius;
    float minThumbLength;
    float inset; // between each long edge of the bar and the thumb
    gfx::Color focusRing = 0; // round the view while it has the keyboard focus (it scrolls by keys); alpha 0: none

    ScrollViewStyle(gfx::Color track, gfx::Color thumb, gfx::Color thumbHover, gfx::Color thumbDragging,
        float thickness, float cornerRadius, float minThumbLength, float inset)
        : track(track)
        , thumb(thumb)
        , thumbHover(thumbHover)
        , thumbDragging(thumbDragging)
        , thickness(thickness)
        , cornerRadius(cornerRadius)
        , minThumbLength(minThumbLength)
        , inset(inset)
    {
    }

    /** `thumbOffset` from the bar's top, `thumbLength` along it; dragging wins over hover. */
    void paintVerticalScrollbar(gfx::Canvas* canvas, const Rect& bar, float thumbOffset, float thumbLength,
        bool thumbHovered, bool dragging) const;
    /** As the vertical one with the axes exchanged. */
    void paintHorizontalScrollbar(gfx::Canvas* canvas, const Rect& bar, float thumbOffset, float thumbLength,
        bool thumbHovered, bool dragging) const;

private:
    void paintBar(gfx::Canvas* canvas, const Rect& bar, const gfx::RectF& thumbRect, bool thumbHovered,
        bool dragging) const;
};

} // namespace glimra::ui
