#include "glimra/gfx/svgDocument.h"

#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/bitmapImpl.h"

#include <librsvg/rsvg.h>

#include <mutex>

namespace glimra::gfx {

namespace {

constexpr double dotsPerInch = 90;

// librsvg shares state between all its documents (scratch space that one worker
// made was written by two others at once) and hands it between threads through
// locks of its own, which the thread sanitizer cannot see. Documents are small
// and each icon is made once, so every call into librsvg, a document's freeing
// included, takes its turn.
std::mutex& librsvgMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A length of the root element in pixels; percentages resolve against a
// viewport of 0 × 0, so they give 0.
double resolveLength(const RsvgLength& length)
{
    switch (length.unit) {
    case RSVG_UNIT_PX:
        return length.length;
    case RSVG_UNIT_IN:
        return length.length * dotsPerInch;
    case RSVG_UNIT_CM:
        return length.length * dotsPerInch / 2.54;
    case RSVG_UNIT_MM:
        return length.length * dotsPerInch / 25.4;
    case RSVG_UNIT_PT:
        return length.length * dotsPerInch / 72;
    case RSVG_UNIT_PC:
        return length.length * dotsPerInch / 6;
    case RSVG_UNIT_EM:
        return length.length * 12; // the default font size
    case RSVG_UNIT_EX:
        return length.length * 6;
    default:
        return 0;
    }
}

} // namespace

struct SvgDocument::Impl {
    RsvgHandle* handle = nullptr;
    ~Impl()
    {
        if (!handle)
            return;
        std::lock_guard lock(librsvgMutex());
        g_object_unref(handle);
    }
};

SvgDocument::SvgDocument() = default;

SvgDocument::SvgDocument(std::shared_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

SvgDocument SvgDocument::fromFile(const std::string& path)
{
    std::lock_guard lock(librsvgMutex());
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (error)
        g_error_free(error);
    if (!handle)
        return {};
    auto impl = std::make_shared<Impl>();
    impl->handle = handle;
    rsvg_handle_set_dpi(handle, dotsPerInch);
    return SvgDocument(std::move(impl));
}

SvgDocument SvgDocument::fromData(const void* data, std::size_t size)
{
    if (!data || size == 0)
        return {};
    std::lock_guard lock(librsvgMutex());
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(static_cast<const guint8*>(data), gsize(size), &error);
    if (error)
        g_error_free(error);
    if (!handle)
        return {};
    auto impl = std::make_shared<Impl>();
    impl->handle = handle;
    rsvg_handle_set_dpi(handle, dotsPerInch);
    return SvgDocument(std::move(impl));
}

SvgDocument::Size SvgDocument::intrinsicSize() const
{
    if (!m_impl)
        return {};
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width {}, height {};
    RsvgRectangle viewBox {};
    {
        std::lock_guard lock(librsvgMutex());
        rsvg_handle_get_intrinsic_dimensions(m_impl->handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox,
            &viewBox);
    }
    double w = hasWidth ? resolveLength(width) : 0;
    double h = hasHeight ? resolveLength(height) : 0;
    if (!(w > 0 && h > 0)) {
        if (!hasViewBox)
            return {};
        w = viewBox.width;
        h = viewBox.height;
    }
    return { int(w), int(h) };
}

Image SvgDocument::render(int width, int height) const
{
    if (!m_impl || width <= 0 || height <= 0)
        return {};
    Bitmap bitmap = Bitmap::allocate(width, height);
    if (bitmap.isEmpty())
        return {};
    {
        CairoContext cr(cairo_create(bitmap.impl()->surface.get()));
        RsvgRectangle viewport { 0, 0, double(width), double(height) };
        GError* error = nullptr;
        std::lock_guard lock(librsvgMutex());
        rsvg_handle_render_document(m_impl->handle, cr.get(), &viewport, &error);
        if (error)
            g_error_free(error); // a partly rendered icon beats none
    }
    return Image::fromBitmap(bitmap);
}

} // namespace glimra::gfx
