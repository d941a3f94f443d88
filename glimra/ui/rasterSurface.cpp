/*
 * Keeps one bitmap across frames and opens a canvas on it for each. beginFrame records the dirty
 * areas, and endFrame closes the canvas, counts the frame and presents those areas.
 */
#include "glimra/ui/rasterSurface.h"

#include <algorithm>

namespace glimra::ui {

namespace {
// A minimized or not yet sized window still gets a drawable one-pixel picture.
Size atLeastOnePixel(Size size) { return { std::max(size.width, 1), std::max(size.height, 1) }; }
} // namespace

RasterSurface::RasterSurface(Size size)
    : m_size(atLeastOnePixel(size))
    , m_picture(gfx::Bitmap::allocate(m_size.width, m_size.height))
{
}

RasterSurface::~RasterSurface() = default;

void RasterSurface::beginFrame(std::span<const Rect> dirty)
{
    m_frameDirty.clear();
    for (const Rect& area : dirty) {
        // Clipped to the picture, so present gets no area outside it; areas wholly outside are
        // dropped.
        const Rect shown = area.intersected({ 0, 0, m_size.width, m_size.height });
        if (!shown.isEmpty())
            m_frameDirty.push_back(shown);
    }
    m_canvas = std::make_unique<gfx::Canvas>(m_picture);
}

void RasterSurface::endFrame()
{
    if (!m_canvas)
        return;
    m_canvas.reset();
    ++m_frameCount;
    present(m_frameDirty);
}

void RasterSurface::resize(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0 || (width == m_size.width && height == m_size.height))
        return; // a minimized window keeps its picture
    // An open canvas draws into the old bitmap, so it goes first. An endFrame after this returns
    // without counting or presenting until beginFrame runs again.
    m_canvas.reset();
    m_size = { width, height };
    m_picture = gfx::Bitmap::allocate(width, height);
}

} // namespace glimra::ui
