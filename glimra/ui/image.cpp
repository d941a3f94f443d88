/*
 * Makes widget images by passing pixels, SVG documents or encoded bytes to the canvas layer and
 * wrapping the result. SVGs are rendered to pixels here at a fixed size, so drawing one larger
 * later stretches those pixels.
 */
#include "glimra/ui/image.h"

#include "glimra/common/geometry.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/svgDocument.h"

namespace glimra::ui {

Image Image::fromRgba(std::vector<std::uint8_t> pixels, int width, int height)
{
    return Image(gfx::Image::fromRgba(std::move(pixels), width, height));
}

Image Image::fromSvgFile(const std::string& path)
{
    auto document = gfx::SvgDocument::fromFile(path);
    // The document's own size becomes the pixel size of the render.
    auto size = document.intrinsicSize();
    return Image(document.render(size.width, size.height));
}

Image Image::fromSvgFileSized(const std::string& path, int width, int height)
{
    // Checked before loading, so a size without area costs no file access.
    if (width <= 0 || height <= 0)
        return {};
    return Image(gfx::SvgDocument::fromFile(path).render(width, height));
}

Image Image::fromSvgData(const void* data, std::size_t size, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    return Image(gfx::SvgDocument::fromData(data, size).render(width, height));
}

Image Image::fromSvgDataIntrinsic(const void* data, std::size_t size)
{
    auto document = gfx::SvgDocument::fromData(data, size);
    auto intrinsic = document.intrinsicSize();
    return Image(document.render(intrinsic.width, intrinsic.height));
}

Image Image::fromEncodedFile(const std::string& path) { return Image(gfx::Image::fromEncodedFile(path)); }

Image Image::fromEncodedData(const void* data, std::size_t size)
{
    return Image(gfx::Image::fromEncodedData(data, size));
}

void Image::draw(gfx::Canvas* canvas, const Rect& rect) const
{
    if (!canvas || !isValid())
        return;
    // The proportions are not kept: a 16 by 16 image drawn into a 32 by 16 rectangle comes out
    // twice as wide.
    canvas->drawImageRect(m_image,
        { float(rect.left), float(rect.top), float(rect.right), float(rect.bottom) }, gfx::Sampling::Linear);
}

} // namespace glimra::ui
