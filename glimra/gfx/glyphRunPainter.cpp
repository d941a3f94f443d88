#include "glimra/gfx/glyphRunPainter.h"

#include "glimra/gfx/glyphRasterizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace glimra::gfx {

namespace {

// Larger glyphs are rare (headings at most); Cairo draws them from outlines
// rather than filling the cache with big images.
constexpr float largestCachedSize = 256;

struct PlacedGlyph {
    int x, y; // the pixel the glyph's origin falls in
    std::shared_ptr<const GlyphImage> image;
};

int floorDiv(long long value, int divisor)
{
    long long q = value / divisor;
    return int(value % divisor < 0 ? q - 1 : q);
}

struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool isEmpty() const { return left >= right || top >= bottom; }
};

void addCoverage(const PlacedGlyph& glyph, const PixelBox& box, std::uint8_t* mask, int stride)
{
    const GlyphImage& image = *glyph.image;
    int left = glyph.x + image.left, top = glyph.y + image.top;
    int x0 = std::max(left, box.left), x1 = std::min(left + image.width, box.right);
    int y0 = std::max(top, box.top), y1 = std::min(top + image.height, box.bottom);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* src = image.coverage.data() + std::size_t(y - top) * std::size_t(image.width) + (x0 - left);
        std::uint8_t* dst = mask + std::ptrdiff_t(y - box.top) * stride + (x0 - box.left);
        for (int x = x0; x < x1; ++x, ++src, ++dst) // glyphs may overlap: add, saturating
            *dst = std::uint8_t(std::min(255, *dst + *src));
    }
}

void paintCoverage(cairo_t* cr, const std::vector<PlacedGlyph>& glyphs, const RectF& deviceClip)
{
    PixelBox box { std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
        std::numeric_limits<int>::min() };
    for (const PlacedGlyph& g : glyphs) {
        if (g.image->isColor() || g.image->width == 0 || g.image->height == 0)
            continue;
        box.left = std::min(box.left, g.x + g.image->left);
        box.top = std::min(box.top, g.y + g.image->top);
        box.right = std::max(box.right, g.x + g.image->left + g.image->width);
        box.bottom = std::max(box.bottom, g.y + g.image->top + g.image->height);
    }
    box.left = std::max(box.left, int(std::floor(deviceClip.left)));
    box.top = std::max(box.top, int(std::floor(deviceClip.top)));
    box.right = std::min(box.right, int(std::ceil(deviceClip.right)));
    box.bottom = std::min(box.bottom, int(std::ceil(deviceClip.bottom)));
    if (box.isEmpty())
        return;

    int width = box.right - box.left, height = box.bottom - box.top;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    thread_local std::vector<std::uint8_t> scratch;
    scratch.assign(std::size_t(stride) * std::size_t(height), 0);
    for (const PlacedGlyph& g : glyphs)
        if (!g.image->isColor() && g.image->width > 0)
            addCoverage(g, box, scratch.data(), stride);

    CairoSurface mask(cairo_image_surface_create_for_data(scratch.data(), CAIRO_FORMAT_A8, width, height, stride));
    cairo_save(cr);
    cairo_identity_matrix(cr); // the source keeps the user space it was set in
    cairo_mask_surface(cr, mask.get(), box.left, box.top);
    cairo_restore(cr);
    cairo_surface_finish(mask.get()); // the scratch pixels are reused by the next run
}

void paintColor(cairo_t* cr, const std::vector<PlacedGlyph>& glyphs, std::uint8_t alpha)
{
    cairo_save(cr);
    cairo_identity_matrix(cr);
    for (const PlacedGlyph& g : glyphs) {
        if (!g.image->isColor())
            continue;
        cairo_set_source_surface(cr, g.image->color.get(), g.x + g.image->left, g.y + g.image->top);
        cairo_paint_with_alpha(cr, alpha / 255.0);
    }
    cairo_restore(cr);
}

} // namespace

bool drawsWithGlyphImages(const TextBlob::Run& run, const cairo_matrix_t& toDevice)
{
    bool uniformScale = toDevice.xy == 0 && toDevice.yx == 0 && toDevice.xx > 0 && toDevice.xx == toDevice.yy;
    float size = run.font.size() * float(toDevice.xx);
    return uniformScale && size > 0 && size <= largestCachedSize && run.font.typeface();
}

void paintGlyphRun(cairo_t* cr, const TextBlob::Run& run, const cairo_matrix_t& toDevice, const RectF& deviceClip,
    std::uint8_t alpha)
{
    Typeface::Impl* face = run.font.typeface().impl();
    if (!face)
        return;
    GlyphKey key;
    key.faceId = face->id;
    key.size = run.font.size() * float(toDevice.xx);
    key.antiAlias = run.font.edging() == FontEdging::AntiAlias;
    int phases = run.font.isSubpixel() ? subpixelPhases : 1;
    int baseline = int(std::lround(toDevice.yy * run.y + toDevice.y0));
    // Glyphs reach at most a couple of em from their origin.
    float reach = 2 * key.size;
    if (baseline < deviceClip.top - reach || baseline > deviceClip.bottom + reach)
        return;

    thread_local std::vector<PlacedGlyph> placed;
    placed.clear();
    bool anyColor = false;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        double x = toDevice.xx * run.xs[i] + toDevice.x0;
        if (x < deviceClip.left - reach || x > deviceClip.right + reach)
            continue;
        long long steps = std::llround(x * phases);
        int pixel = floorDiv(steps, phases);
        key.glyph = run.glyphs[i];
        key.phase = std::uint8_t(steps - (long long)pixel * phases);
        auto image = cachedGlyph(*face, key);
        if (image->width == 0 || image->height == 0)
            continue;
        anyColor = anyColor || image->isColor();
        placed.push_back({ pixel, baseline, std::move(image) });
    }
    paintCoverage(cr, placed, deviceClip);
    if (anyColor)
        paintColor(cr, placed, alpha);
    placed.clear(); // drop the references before the cache may evict
}

} // namespace glimra::gfx
