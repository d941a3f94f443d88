#pragma once

#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <memory>
#include <string>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

struct Rect;

/** Plain text of one or more lines. */
class LabelStyle {
public:
    gfx::Color color;
    Font font;

    LabelStyle(gfx::Color color, const Font& font)
        : color(color)
        , font(font)
    {
    }
    virtual ~LabelStyle() = default;

    /**
     * Draws the text's lines left-aligned from rect.left, the block of lines
     * centred vertically (line height: descent − ascent + leading), each as
     * printableLine shows it. Nothing is wrapped: a line wider than the
     * rectangle shows its beginning and is elided at a cluster boundary, in
     * every script (fitLine).
     */
    virtual void paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const;

    /** A process-wide instance with the light theme's values. */
    static const std::shared_ptr<LabelStyle>& defaultStyle();
};

} // namespace glimra::ui
