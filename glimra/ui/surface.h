#pragma once

#include "glimra/common/geometry.h"
#include "glimra/ui/forward.h"

#include <cstdint>
#include <span>

namespace glimra::ui {

/**
 * The drawing surface of a native window. One frame:
 *     beginFrame(dirty); canvas(); draw inside dirty's rectangles; endFrame();
 * The surface keeps the last frame, so a frame repaints only its dirty area;
 * endFrame shows it. resize follows the client size (the next frame is whole).
 */
class Surface {
public:
    virtual ~Surface() = default;
    /** The canvas of the frame in progress; null outside a frame. */
    virtual gfx::Canvas* canvas() = 0;
    virtual void flush() { }
    virtual void beginFrame(std::span<const Rect> dirty) = 0;
    virtual void endFrame() = 0;
    virtual void resize(std::int32_t width, std::int32_t height) = 0;
};

} // namespace glimra::ui
