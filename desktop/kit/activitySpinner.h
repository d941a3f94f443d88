#pragma once

// The activity spinner: a faint ring with a quarter arc that turns.

#include "glimra/ui/image.h"

#include <cstdint>
#include <memory>

namespace glimra::gfx {
class Canvas;
}
namespace glimra::ui {
class Widget;
}

namespace vantor::desktop {

/** One frame: a 1.5 px ring in trackColor and a 90° round-capped arc from startAngle (degrees, clockwise). */
void drawActivitySpinner(glimra::gfx::Canvas& canvas, float centreX, float centreY, float size, float startAngle,
    std::uint32_t trackColor, std::uint32_t arcColor);

/** One frame in the palette's colours as a size x size image (for rows that show a busy item). */
glimra::ui::Image renderSpinnerImage(float startAngle, int size);

/** The next frame's start angle: 5° further, wrapping past 360 (so 360 itself occurs and draws like 0). */
float advanceSpinnerAngle(float angle);

/** A size x size spinner that turns 5° every 16 ms tick from creation until it is destroyed. */
std::unique_ptr<glimra::ui::Widget> makeActivitySpinner(int size);

} // namespace vantor::desktop
