#pragma once

#include "glimra/gfx/color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glimra::gfx {

class Image;

/**
 * A writable raster of 32-bit pixels, premultiplied, in the platform's native
 * order (on little-endian machines the bytes of a pixel are B, G, R, A). A
 * `Canvas` draws into it. Copies share the pixels, like a reference.
 */
class Bitmap {
public:
    /** An empty bitmap (no pixels). */
    Bitmap();

    /** A transparent width × height bitmap; empty when a side is 0 or less or too large. */
    static Bitmap allocate(int width, int height);
    /**
     * A bitmap over pixels the caller owns and keeps alive while any copy and any
     * canvas on it exists. `stride` is the byte length of a row, a multiple of 4.
     * Used by window back ends to draw straight into their presentation buffer.
     */
    static Bitmap wrap(void* pixels, int width, int height, int stride);

    bool isEmpty() const;
    int width() const;
    int height() const;
    int stride() const;
    /** The first row's first byte; rows follow at `stride()` bytes. Null when empty. */
    std::uint8_t* pixels();
    const std::uint8_t* pixels() const;

    /** Fills every pixel with the colour (replacing, not blending). */
    void erase(Color color);
    /** The pixel as an unpremultiplied 0xAARRGGBB colour; 0 outside the bitmap. */
    Color pixel(int x, int y) const;
    /** All pixels as unpremultiplied R, G, B, A bytes, row after row without padding. */
    std::vector<std::uint8_t> readRgba() const;
    /** Writes a PNG file; false when the bitmap is empty or the file cannot be written. */
    bool writePng(const std::string& path) const;
    /** An immutable copy of the pixels. */
    Image snapshot() const;

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    explicit Bitmap(std::shared_ptr<Impl> impl);

    std::shared_ptr<Impl> m_impl;
};

} // namespace glimra::gfx
