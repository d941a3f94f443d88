#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glimra::gfx {

class Bitmap;

/**
 * An immutable raster image that a `Canvas` draws. Copies share the pixels,
 * which are freed with the last copy. An image without pixels is empty.
 * Encoded images are decoded on first use.
 */
class Image {
public:
    Image();

    /**
     * Takes over width × height pixels of R, G, B, A bytes, alpha not
     * premultiplied. Converts them in place, so the buffer is never copied; bytes
     * beyond width × height × 4 stay unused. Empty when a side is 0 or less or the
     * buffer is too short.
     */
    static Image fromRgba(std::vector<std::uint8_t> pixels, int width, int height);
    /** An image of the bitmap's current pixels (copied). */
    static Image fromBitmap(const Bitmap& bitmap);
    /**
     * An encoded image (PNG) from a file, mapped rather than read and decoded
     * when first drawn or measured. Empty when the file cannot be opened; an
     * undecodable file gives an image that turns empty on first use.
     */
    static Image fromEncodedFile(const std::string& path);
    /** As fromEncodedFile, from bytes that are copied. */
    static Image fromEncodedData(const void* data, std::size_t size);

    /** True when the image has (or, for encoded data, decodes to) pixels. */
    bool isValid() const;
    int width() const;
    int height() const;

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    explicit Image(std::shared_ptr<Impl> impl);

    std::shared_ptr<Impl> m_impl;
};

} // namespace glimra::gfx
