/*
 * Renders single glyphs with FreeType into images that no longer depend on the face, and keeps
 * them in the calling thread's cache. A miss in the cache takes the typeface's render lock, then
 * goes either through the outline path or, for faces with bitmap strikes only, through a path that
 * scales a colour bitmap with Cairo. Both use the face's one glyph slot, which the next load
 * overwrites, so the pixels are copied out before the lock is released.
 */
#include "glimra/gfx/glyphRasterizer.h"

#include FT_OUTLINE_H

#include <cmath>
#include <cstring>

namespace glimra::gfx {

namespace {

void copyCoverage(const FT_Bitmap& bitmap, GlyphImage& image)
{
    image.width = int(bitmap.width);
    image.height = int(bitmap.rows);
    image.coverage.assign(std::size_t(image.width) * std::size_t(image.height), 0);
    for (int row = 0; row < image.height; ++row) {
        // FreeType's rows may be padded, so they are copied one by one into the unpadded block.
        const unsigned char* src = bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch;
        std::uint8_t* dst = image.coverage.data() + std::size_t(row) * std::size_t(image.width);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // Mono rows hold eight pixels a byte, the leftmost in the highest bit: x = 10 is byte
            // 1, bit 0x20. They are widened to 0 or 255 so later steps see one format.
            for (int x = 0; x < image.width; ++x)
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 0xff : 0;
        } else {
            std::memcpy(dst, src, std::size_t(image.width));
        }
    }
}

// `currentSize` is the size the face was last set to, shared by all callers under the render lock;
// it changes only after FreeType accepts the new size.
GlyphImage rasterizeOutline(FT_Face face, const GlyphKey& key, FT_F26Dot6& currentSize)
{
    // Sizes are in 1/64 pixel, as one point is one pixel at 72 dpi: 13.5 px becomes 864.
    FT_F26Dot6 size = FT_F26Dot6(std::lround(key.size * 64));
    if (size != currentSize) {
        if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0)
            return {};
        currentSize = size;
    }
    // Light hinting snaps only vertically: horizontal stems stay crisp and the
    // glyph keeps its exact horizontal position and advance.
    if (FT_Load_Glyph(face, key.glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0)
        return {};
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return {};
    // The shift must come before rendering, while the slot still holds an outline. With four
    // phases each is 16/64 pixel, so phase 3 moves the glyph right by 0.75.
    FT_Outline_Translate(&slot->outline, FT_Pos(key.phase) * 64 / subpixelPhases, 0);
    if (FT_Render_Glyph(slot, key.antiAlias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
        return {};
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return {};
    GlyphImage image;
    image.left = slot->bitmap_left;
    // FreeType measures the top upwards from the baseline, images downwards: 9 becomes -9.
    image.top = -slot->bitmap_top;
    copyCoverage(bitmap, image);
    return image;
}

// Colour bitmaps come at the strike's size (109 px for the usual emoji font)
// and are scaled to the text's size here, once per size and phase.
GlyphImage rasterizeStrikeGlyph(FT_Face face, const GlyphKey& key)
{
    // No size is set here; the strike must already be selected on the face.
    if (!face->size || face->size->metrics.y_ppem == 0)
        return {};
    if (FT_Load_Glyph(face, key.glyph, FT_LOAD_COLOR) != 0)
        return {};
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP || bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0
        || bitmap.rows == 0)
        return {};

    // FreeType's BGRA is premultiplied, as Cairo's ARGB32 is on little-endian machines.
    int srcWidth = int(bitmap.width), srcHeight = int(bitmap.rows);
    CairoSurface source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, srcWidth, srcHeight));
    cairo_surface_flush(source.get());
    unsigned char* srcPixels = cairo_image_surface_get_data(source.get());
    int srcStride = cairo_image_surface_get_stride(source.get());
    for (int row = 0; row < srcHeight; ++row)
        std::memcpy(srcPixels + std::ptrdiff_t(row) * srcStride, bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch,
            std::size_t(srcWidth) * 4);
    cairo_surface_mark_dirty(source.get());

    // The box is rounded outwards to whole pixels. At scale 0.5, phase 1, a bitmap 120 wide with
    // its left at 5 spans 2.75 to 62.75, giving left 2 and width 61.
    double scale = key.size / double(face->size->metrics.y_ppem);
    double x0 = slot->bitmap_left * scale + double(key.phase) / subpixelPhases;
    double y0 = -slot->bitmap_top * scale;
    GlyphImage image;
    image.left = int(std::floor(x0));
    image.top = int(std::floor(y0));
    image.width = int(std::ceil(x0 + srcWidth * scale)) - image.left;
    image.height = int(std::ceil(y0 + srcHeight * scale)) - image.top;
    if (image.width <= 0 || image.height <= 0)
        return {};
    image.color.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    CairoContext cr(cairo_create(image.color.get()));
    // Translating before scaling keeps the leftover fraction, 0.75 in that case, in target pixels.
    cairo_translate(cr.get(), x0 - image.left, y0 - image.top);
    cairo_scale(cr.get(), scale, scale);
    cairo_set_source_surface(cr.get(), source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    cairo_paint(cr.get());
    cr.reset();
    cairo_surface_flush(image.color.get());
    return image;
}

} // namespace

GlyphImage rasterizeGlyph(Typeface::Impl& typeface, const GlyphKey& key)
{
    // Written this way round, the test turns away NaN as well as zero and negative sizes.
    if (!(key.size > 0))
        return {};
    std::lock_guard lock(typeface.renderMutex);
    FT_Face face = typeface.renderingFace();
    if (!face)
        return {};
    if (typeface.hasBitmapStrikesOnly())
        return rasterizeStrikeGlyph(face, key);
    return rasterizeOutline(face, key, typeface.renderSize);
}

std::shared_ptr<const GlyphImage> cachedGlyph(Typeface::Impl& typeface, const GlyphKey& key)
{
    GlyphCache& cache = GlyphCache::forThisThread();
    if (auto image = cache.find(key))
        return image;
    cache.countRenderedOnDraw();
    // Empty results are cached too, so a space or a glyph that failed is not rendered again while
    // its entry lasts. The result is never null.
    return cache.insert(key, rasterizeGlyph(typeface, key));
}

} // namespace glimra::gfx
