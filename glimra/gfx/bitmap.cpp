/*
 * Implements a pixel raster over a Cairo image surface held in a shared Impl. Both factories check
 * their arguments and then the surface's status, and return a Bitmap without an Impl on failure,
 * so the other methods need only test m_impl. Direct access goes through pixels(), which first
 * flushes pending Cairo drawing. Colours read back pass through unpremultiply, as the surface
 * stores them premultiplied.
 */
#include "glimra/gfx/bitmap.h"

#include "glimra/gfx/bitmapImpl.h"
#include "glimra/gfx/image.h"

#include <cstring>

namespace glimra::gfx {

namespace {

// Sides beyond this overflow Cairo's fixed-point device space anyway.
constexpr int maxSide = 1 << 15;

} // namespace

// Divides each channel by alpha, with a / 2 added to round to nearest: alpha 128 and stored red 64
// give (64 * 255 + 64) / 128 = 128. Alpha 0 must return early to avoid dividing by zero. The clamp
// matters for pixels whose channel exceeds their alpha, which wrapped memory may hold: 200 at
// alpha 100 would give 510.
Color unpremultiply(std::uint32_t pixel)
{
    std::uint32_t a = pixel >> 24;
    if (a == 0)
        return 0;
    if (a == 255)
        return pixel;
    auto channel = [a](std::uint32_t premultiplied) { return std::min<std::uint32_t>(255, (premultiplied * 255 + a / 2) / a); };
    return makeArgb(std::uint8_t(a), std::uint8_t(channel((pixel >> 16) & 0xff)), std::uint8_t(channel((pixel >> 8) & 0xff)),
        std::uint8_t(channel(pixel & 0xff)));
}

Bitmap::Bitmap() = default;

Bitmap::Bitmap(std::shared_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

Bitmap Bitmap::allocate(int width, int height)
{
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return {};
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked for.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return {};
    return Bitmap(std::make_shared<Impl>(Impl { std::move(surface) }));
}

Bitmap Bitmap::wrap(void* pixels, int width, int height, int stride)
{
    // The side limits come before the stride test, so width * 4 is at most 131072 and cannot
    // overflow.
    if (!pixels || width <= 0 || height <= 0 || width > maxSide || height > maxSide || stride < width * 4
        || stride % 4 != 0)
        return {};
    CairoSurface surface(
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return {};
    return Bitmap(std::make_shared<Impl>(Impl { std::move(surface) }));
}

bool Bitmap::isEmpty() const { return !m_impl; }
int Bitmap::width() const { return m_impl ? cairo_image_surface_get_width(m_impl->surface.get()) : 0; }
int Bitmap::height() const { return m_impl ? cairo_image_surface_get_height(m_impl->surface.get()) : 0; }
int Bitmap::stride() const { return m_impl ? cairo_image_surface_get_stride(m_impl->surface.get()) : 0; }

std::uint8_t* Bitmap::pixels()
{
    if (!m_impl)
        return nullptr;
    // Cairo may hold back drawing; the flush completes it before memory is touched directly.
    cairo_surface_flush(m_impl->surface.get());
    return cairo_image_surface_get_data(m_impl->surface.get());
}

// Shares the other overload so that reads get the flush too.
const std::uint8_t* Bitmap::pixels() const { return const_cast<Bitmap*>(this)->pixels(); }

void Bitmap::erase(Color color)
{
    if (!m_impl)
        return;
    CairoContext cr(cairo_create(m_impl->surface.get()));
    // The default operator would blend a translucent colour over the old pixels; SOURCE replaces
    // them, alpha included. Cairo takes the components unpremultiplied, as `color` has them.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr.get(), redOf(color) / 255.0, greenOf(color) / 255.0, blueOf(color) / 255.0,
        alphaOf(color) / 255.0);
    cairo_paint(cr.get());
}

Color Bitmap::pixel(int x, int y) const
{
    if (!m_impl || x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    // Widened before multiplying: a large bitmap's byte offset can exceed an int.
    const std::uint8_t* row = pixels() + std::size_t(y) * stride();
    std::uint32_t value;
    // Loads the pixel as one native-order integer, so the shifts in unpremultiply find the
    // channels on either byte order.
    std::memcpy(&value, row + std::size_t(x) * 4, 4);
    return unpremultiply(value);
}

std::vector<std::uint8_t> Bitmap::readRgba() const
{
    std::vector<std::uint8_t> out;
    if (!m_impl)
        return out;
    int w = width(), h = height(), s = stride();
    out.resize(std::size_t(w) * h * 4);
    const std::uint8_t* data = pixels();
    std::uint8_t* o = out.data();
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by stride, which may be larger than w * 4; the output has no such gap.
        const std::uint8_t* row = data + std::size_t(y) * s;
        for (int x = 0; x < w; ++x) {
            std::uint32_t value;
            std::memcpy(&value, row + std::size_t(x) * 4, 4);
            Color c = unpremultiply(value);
            *o++ = redOf(c);
            *o++ = greenOf(c);
            *o++ = blueOf(c);
            *o++ = alphaOf(c);
        }
    }
    return out;
}

bool Bitmap::writePng(const std::string& path) const
{
    if (!m_impl)
        return false;
    cairo_surface_flush(m_impl->surface.get());
    return cairo_surface_write_to_png(m_impl->surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

Image Bitmap::snapshot() const { return Image::fromBitmap(*this); }

} // namespace glimra::gfx
