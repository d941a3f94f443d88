/*
 * Turns raw RGBA bytes, a bitmap's pixels or PNG data into images held as premultiplied ARGB32
 * Cairo surfaces. Raw and bitmap pixels get their surface at once, laid over storage that the
 * image owns. Encoded input only leaves a decoder behind, which the first call to pixels() runs.
 * Asking for validity or size goes through pixels() too, so it can trigger the decode. Input that
 * is rejected or cannot be decoded yields an image without pixels, not an error.
 */
#include "glimra/gfx/image.h"

#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/bitmapImpl.h"
#include "glimra/gfx/imageImpl.h"

#include "glimra/gfx/mappedFile.h"

#include <cstring>

namespace glimra::gfx {

namespace {

struct ByteReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset = 0;
};

// Cairo's PNG reader pulls its input through this. The offset never passes the size, so the
// subtraction cannot wrap; a request beyond the end fails whole, which makes a truncated PNG
// undecodable.
cairo_status_t readBytes(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<ByteReader*>(closure);
    if (reader->size - reader->offset < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

CairoSurface decodePng(const std::uint8_t* data, std::size_t size)
{
    ByteReader reader { data, size };
    CairoSurface surface(cairo_image_surface_create_from_png_stream(readBytes, &reader));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    if (cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_ARGB32)
        return surface;
    // Opaque PNGs decode as RGB24; the canvas expects one format.
    int w = cairo_image_surface_get_width(surface.get()), h = cairo_image_surface_get_height(surface.get());
    CairoSurface converted(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    CairoContext cr(cairo_create(converted.get()));
    cairo_set_source_surface(cr.get(), surface.get(), 0, 0);
    cairo_paint(cr.get());
    return converted;
}

} // namespace

cairo_surface_t* Image::Impl::pixels()
{
    if (!decodeAttempted) {
        // Set before decoding and never cleared, so a failed decode is not tried again and the
        // surface stays null.
        decodeAttempted = true;
        surface = decode();
        // Releases what the decoder captured, the file mapping or the copied bytes, once the
        // pixels exist.
        decode = nullptr;
    }
    return surface.get();
}

Image::Image() = default;

Image::Image(std::shared_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

Image Image::fromRgba(std::vector<std::uint8_t> pixels, int width, int height)
{
    // The cap keeps the row stride, width * 4, well inside an int: at most 32768 * 4 = 131072.
    if (width <= 0 || height <= 0 || width > (1 << 15) || height > (1 << 15))
        return {};
    std::size_t needed = std::size_t(width) * std::size_t(height) * 4;
    if (pixels.size() < needed)
        return {};
    // Straight RGBA bytes become premultiplied native ARGB32 words in the same place.
    std::uint8_t* p = pixels.data();
    for (std::size_t i = 0; i < needed; i += 4) {
        std::uint32_t r = p[i], g = p[i + 1], b = p[i + 2], a = p[i + 3];
        // Adding 127 rounds the division to nearest: r = 200 at a = 128 gives (25600 + 127) / 255
        // = 100. Opaque pixels need no scaling.
        if (a != 255) {
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
        }
        std::uint32_t word = (a << 24) | (r << 16) | (g << 8) | b;
        std::memcpy(p + i, &word, 4);
    }
    auto impl = std::make_shared<Impl>();
    // The surface only borrows its pixels, so the buffer moves to its final owner before its
    // address is taken.
    impl->storage = std::move(pixels);
    impl->surface.reset(cairo_image_surface_create_for_data(impl->storage.data(), CAIRO_FORMAT_ARGB32, width, height,
        width * 4));
    if (cairo_surface_status(impl->surface.get()) != CAIRO_STATUS_SUCCESS)
        return {};
    return Image(std::move(impl));
}

Image Image::fromBitmap(const Bitmap& bitmap)
{
    if (bitmap.isEmpty())
        return {};
    int w = bitmap.width(), h = bitmap.height();
    auto impl = std::make_shared<Impl>();
    impl->storage.resize(std::size_t(w) * h * 4);
    const std::uint8_t* source = bitmap.pixels();
    // Row by row, because the bitmap's stride may differ from the tightly packed w * 4 used here.
    for (int y = 0; y < h; ++y)
        std::memcpy(impl->storage.data() + std::size_t(y) * w * 4, source + std::size_t(y) * bitmap.stride(),
            std::size_t(w) * 4);
    impl->surface.reset(
        cairo_image_surface_create_for_data(impl->storage.data(), CAIRO_FORMAT_ARGB32, w, h, w * 4));
    return Image(std::move(impl));
}

Image Image::fromEncodedFile(const std::string& path)
{
    auto file = MappedFile::open(path);
    if (!file)
        return {};
    auto impl = std::make_shared<Impl>();
    // The default, true, means there is nothing to decode; without this pixels() would never run
    // the decoder.
    impl->decodeAttempted = false;
    impl->decode = [file] { return decodePng(file->data(), file->size()); };
    return Image(std::move(impl));
}

Image Image::fromEncodedData(const void* data, std::size_t size)
{
    if (!data || size == 0)
        return {};
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<const std::uint8_t*>(data),
        static_cast<const std::uint8_t*>(data) + size);
    auto impl = std::make_shared<Impl>();
    impl->decodeAttempted = false;
    impl->decode = [bytes] { return decodePng(bytes->data(), bytes->size()); };
    return Image(std::move(impl));
}

bool Image::isValid() const { return m_impl && m_impl->pixels(); }
// The first pixels() call, inside isValid(), decodes if needed; the second just returns the stored
// surface.
int Image::width() const { return isValid() ? cairo_image_surface_get_width(m_impl->pixels()) : 0; }
int Image::height() const { return isValid() ? cairo_image_surface_get_height(m_impl->pixels()) : 0; }

} // namespace glimra::gfx
