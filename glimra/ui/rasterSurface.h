#pragma once

#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/canvas.h"
#include "glimra/ui/surface.h"

#include <memory>
#include <span>
#include <vector>

namespace glimra::ui {

/**
 * A window surface that keeps its picture in one ARGB32 bitmap of the client
 * size. A frame paints only its dirty area over the last frame; present()
 * then shows that area (a backend copies it to the screen, the offscreen
 * backend keeps it for tests).
 */
class RasterSurface : public Surface {
public:
    explicit RasterSurface(Size size);
    ~RasterSurface() override;

    gfx::Canvas* canvas() override { return m_canvas.get(); }
    void beginFrame(std::span<const Rect> dirty) override;
    void endFrame() override;
    void resize(std::int32_t width, std::int32_t height) override;

    /** The last presented picture (premultiplied ARGB32, native byte order). */
    const gfx::Bitmap& picture() const { return m_picture; }
    Size size() const { return m_size; }
    /** Frames presented so far. */
    std::uint64_t frameCount() const { return m_frameCount; }

protected:
    /** Shows the dirty rectangles of the picture; called at the end of every frame. */
    virtual void present(std::span<const Rect> dirty) { }

private:
    Size m_size;
    gfx::Bitmap m_picture;
    std::unique_ptr<gfx::Canvas> m_canvas; // exists only during a frame
    std::vector<Rect> m_frameDirty;
    std::uint64_t m_frameCount = 0;
};

} // namespace glimra::ui
