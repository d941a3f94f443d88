#pragma once

#include "glimra/gfx/image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

struct Rect;

/**
 * An immutable raster image for widgets, styles and icons: raw RGBA pixels,
 * an SVG rendered once when the image is made, or an encoded file decoded on
 * first use. Copies share the pixels. Every factory returns an empty image on
 * failure, without a log line; drawing an empty image does nothing.
 */
class Image {
public:
    Image() = default;

    /** width × height pixels of R, G, B, A bytes (not premultiplied), taken over without a copy. */
    static Image fromRgba(std::vector<std::uint8_t> pixels, int width, int height);
    /** An SVG file at its own size (see gfx::SvgDocument::intrinsicSize). */
    static Image fromSvgFile(const std::string& path);
    static Image fromSvgFileSized(const std::string& path, int width, int height);
    static Image fromSvgData(const void* data, std::size_t size, int width, int height);
    static Image fromSvgDataIntrinsic(const void* data, std::size_t size);
    /** An encoded image file (PNG), mapped now and decoded when first used. */
    static Image fromEncodedFile(const std::string& path);
    /** Encoded image bytes (copied), decoded when first used. */
    static Image fromEncodedData(const void* data, std::size_t size);

    bool isValid() const { return m_image.isValid(); }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }

    /** Draws the whole image stretched into `rect`, filtered linearly; nothing with a null canvas. */
    void draw(gfx::Canvas* canvas, const Rect& rect) const;

    /** The canvas layer's image, for drawing with a paint (tints, alpha). */
    const gfx::Image& raster() const { return m_image; }

private:
    explicit Image(gfx::Image image)
        : m_image(std::move(image))
    {
    }

    gfx::Image m_image;
};

} // namespace glimra::ui
