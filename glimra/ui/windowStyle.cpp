/*
 * Draws the background as one rectangle covering just the dirty area; a null canvas draws nothing.
 */
#include "glimra/ui/windowStyle.h"

#include "glimra/ui/styleSupport.h"

namespace glimra::ui {

void WindowStyle::paint(gfx::Canvas* canvas, const Rect& dirty) const
{
    if (!canvas)
        return;
    canvas->drawRect(styleSupport::rectF(dirty), styleSupport::fillPaint(background, false));
}

} // namespace glimra::ui
