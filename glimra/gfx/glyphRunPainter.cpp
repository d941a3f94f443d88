/*
 * Draws a run of text from cached glyph images instead of through Cairo's own text drawing. The
 * glyphs are placed on device pixels, their coverage is added up in one 8-bit mask, and the
 * context's current source is painted through it; colour glyphs are then drawn singly on top. If
 * the caller supplies a place to keep it, the mask is stored and reused while the scale and the
 * fractions of the origin stay the same. Runs with too large a mask, or with nowhere to keep it,
 * are gathered for each draw within the clip.
 */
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
// Runs whose whole mask would be larger than this (very long lines) are
// gathered per draw, only where the clip lets them show.
constexpr std::size_t largestKeptMask = 256u << 10;

struct PlacedGlyph {
    int x, y; // the pixel the glyph's origin falls in
    std::shared_ptr<const GlyphImage> image;
};

// Right and bottom are exclusive. The box starts inside out, so the first glyph added sets all
// four edges, and clipping an untouched box leaves it empty. Ask isEmpty() before width() or
// height(), whose subtraction would overflow on an untouched box.
struct PixelBox {
    int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min(), bottom = std::numeric_limits<int>::min();

    bool isEmpty() const { return left >= right || top >= bottom; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    void add(const PlacedGlyph& g)
    {
        left = std::min(left, g.x + g.image->left);
        top = std::min(top, g.y + g.image->top);
        right = std::max(right, g.x + g.image->left + g.image->width);
        bottom = std::max(bottom, g.y + g.image->top + g.image->height);
    }
    // Rounds outwards so that partly visible pixels stay: 10.4 to 20.2 becomes 10 to 21.
    void clipTo(const RectF& r)
    {
        left = std::max(left, int(std::floor(r.left)));
        top = std::max(top, int(std::floor(r.top)));
        right = std::min(right, int(std::ceil(r.right)));
        bottom = std::min(bottom, int(std::ceil(r.bottom)));
    }
};

/** Where the run's glyphs land under `toDevice`, skipping those that cannot reach `visible`. */
struct Placement {
    std::vector<PlacedGlyph> glyphs;
    PixelBox coverageBox; // of the coverage glyphs
    bool hasColor = false;
};

// Clears `out` first, as callers reuse one object between runs. Positions come from the run for
// each glyph, so skipping a space or a hidden glyph does not move the others.
void place(const TextBlob::Run& run, Typeface::Impl& face, const cairo_matrix_t& toDevice, const RectF& visible,
    Placement& out)
{
    out.glyphs.clear();
    out.coverageBox = {};
    out.hasColor = false;
    GlyphKey key;
    key.faceId = face.id;
    key.size = run.font.size() * float(toDevice.xx);
    key.antiAlias = run.font.edging() == FontEdging::AntiAlias;
    // With one phase a glyph goes to the nearest whole pixel: x = 10.6 gives pixel 11. With four,
    // 10.3 gives pixel 10 and phase 1, and -0.3 gives pixel -1 and phase 3.
    int phases = run.font.isSubpixel() ? subpixelPhases : 1;
    int baseline = int(std::lround(toDevice.yy * run.y + toDevice.y0));
    // Glyphs reach at most a couple of em from their origin.
    float reach = 2 * key.size;
    // With one baseline for the whole run, this test can drop it before any glyph is looked up.
    // Runs with offsets are tested glyph by glyph below.
    if (run.yOffsets.empty() && (baseline < visible.top - reach || baseline > visible.bottom + reach))
        return;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        double x = toDevice.xx * run.xs[i] + toDevice.x0;
        if (x < visible.left - reach || x > visible.right + reach)
            continue;
        if (!run.yOffsets.empty()) {
            // A mark raised or lowered by the shaper lands on a whole pixel of its own.
            baseline = int(std::lround(toDevice.yy * run.yOf(i) + toDevice.y0));
            if (baseline < visible.top - reach || baseline > visible.bottom + reach)
                continue;
        }
        const GlyphPlace spot = placeGlyphAt(x, phases);
        key.glyph = run.glyphs[i];
        key.phase = spot.phase;
        auto image = cachedGlyph(face, key);
        if (image->width == 0 || image->height == 0)
            continue;
        // The placed glyph shares ownership of its image, so a later lookup that evicts it from
        // the cache does no harm.
        PlacedGlyph& placed = out.glyphs.emplace_back(PlacedGlyph { spot.pixel, baseline, std::move(image) });
        if (placed.image->isColor())
            out.hasColor = true;
        else
            out.coverageBox.add(placed);
    }
}

// Adds the part of the glyph that lies inside `box` to the mask, whose first byte is the box's
// top-left pixel. The mask must start out zeroed. Where glyphs overlap, 200 and 100 give 255
// instead of wrapping round to 44.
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

void gatherCoverage(const Placement& placement, const PixelBox& box, std::uint8_t* mask, int stride)
{
    // Colour glyphs have no coverage bytes to read, so they must be left out.
    for (const PlacedGlyph& g : placement.glyphs)
        if (!g.image->isColor())
            addCoverage(g, box, mask, stride);
}

// Paints with whatever source the caller has set on `cr`. The position is in device pixels; the
// identity matrix puts mask pixels one to one on them, without resampling.
void maskAt(cairo_t* cr, cairo_surface_t* mask, int x, int y)
{
    cairo_save(cr);
    cairo_identity_matrix(cr); // the source keeps the user space it was set in
    cairo_mask_surface(cr, mask, x, y);
    cairo_restore(cr);
}

// Setting each image as the source replaces the caller's; the save and restore bring it back. Only
// here is `alpha` applied: for coverage glyphs the opacity must already be in the source.
void paintColor(cairo_t* cr, const Placement& placement, std::uint8_t alpha)
{
    cairo_save(cr);
    cairo_identity_matrix(cr);
    for (const PlacedGlyph& g : placement.glyphs) {
        if (!g.image->isColor())
            continue;
        cairo_set_source_surface(cr, g.image->color.get(), g.x + g.image->left, g.y + g.image->top);
        cairo_paint_with_alpha(cr, alpha / 255.0);
    }
    cairo_restore(cr);
}

/** Gathers the whole run for the origin's fractions into `kept`; false when it is too large to keep. */
bool keepMask(const TextBlob::Run& run, Typeface::Impl& face, const cairo_matrix_t& toDevice, double fractionX,
    double fractionY, RunMask& kept)
{
    // Only the fractions of the origin go into the mask, so it can be reused after a move by whole
    // pixels. The unbounded area keeps glyphs outside today's clip, which a later draw may show.
    cairo_matrix_t atFraction = toDevice;
    atFraction.x0 = fractionX;
    atFraction.y0 = fractionY;
    constexpr float unbounded = std::numeric_limits<float>::max();
    thread_local Placement placement;
    place(run, face, atFraction, { -unbounded, -unbounded, unbounded, unbounded }, placement);
    const PixelBox& box = placement.coverageBox;
    kept = {};
    if (!box.isEmpty()) {
        // A box of 4096 by 64 is just within the limit; 5000 by 60 is not. Noting the scale lets
        // later draws at that scale skip this attempt, while another scale is tried afresh.
        if (std::size_t(box.width()) * std::size_t(box.height()) > largestKeptMask) {
            kept.tooLargeAtScale = toDevice.xx;
            placement.glyphs.clear();
            return false;
        }
        kept.coverage.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, box.width(), box.height()));
        cairo_surface_flush(kept.coverage.get());
        gatherCoverage(placement, box, cairo_image_surface_get_data(kept.coverage.get()),
            cairo_image_surface_get_stride(kept.coverage.get()));
        cairo_surface_mark_dirty(kept.coverage.get());
        kept.left = box.left;
        kept.top = box.top;
    }
    // A run of spaces or colour glyphs alone is marked valid too, without a coverage surface, so
    // it is not gathered again on the next draw.
    kept.valid = true;
    kept.fractionX = fractionX;
    kept.fractionY = fractionY;
    kept.scale = toDevice.xx;
    kept.hasColor = placement.hasColor;
    placement.glyphs.clear(); // drop the references before the cache may evict
    return true;
}

/** Gathers and composites what the clip lets show, for runs not worth keeping. */
void paintOnce(cairo_t* cr, const TextBlob::Run& run, Typeface::Impl& face, const cairo_matrix_t& toDevice,
    const RectF& deviceClip, std::uint8_t alpha)
{
    thread_local Placement placement;
    place(run, face, toDevice, deviceClip, placement);
    PixelBox box = placement.coverageBox;
    // Clipping the box keeps the mask to what shows, however long the line is.
    box.clipTo(deviceClip);
    if (!box.isEmpty()) {
        // Cairo demands its own row alignment, so the stride can exceed the width: 13 pixels take
        // 16 bytes. The surface is created after the pixels are written, so it needs no flush or
        // dirty mark.
        int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, box.width());
        thread_local std::vector<std::uint8_t> scratch;
        scratch.assign(std::size_t(stride) * std::size_t(box.height()), 0);
        gatherCoverage(placement, box, scratch.data(), stride);
        CairoSurface mask(
            cairo_image_surface_create_for_data(scratch.data(), CAIRO_FORMAT_A8, box.width(), box.height(), stride));
        maskAt(cr, mask.get(), box.left, box.top);
        cairo_surface_finish(mask.get()); // the scratch pixels are reused by the next run
    }
    if (placement.hasColor)
        paintColor(cr, placement, alpha);
    placement.glyphs.clear();
}

} // namespace

// Says whether paintGlyphRun suits this run; ask first, since painting does not check the matrix
// again. Rotated, skewed, mirrored or unevenly scaled text is refused, as the images are upright
// and made for one scale. The limit is on the device size: 200 at scale 1.5 is 300, too large.
bool drawsWithGlyphImages(const TextBlob::Run& run, const cairo_matrix_t& toDevice)
{
    bool uniformScale = toDevice.xy == 0 && toDevice.yx == 0 && toDevice.xx > 0 && toDevice.xx == toDevice.yy;
    float size = run.font.size() * float(toDevice.xx);
    return uniformScale && size > 0 && size <= largestCachedSize && run.font.typeface();
}

// `kept` may be null; otherwise it must belong to this run alone, because the reuse test compares
// only scale and fractions, not glyphs or font.
void paintGlyphRun(cairo_t* cr, const TextBlob::Run& run, const cairo_matrix_t& toDevice, const RectF& deviceClip,
    std::uint8_t alpha, RunMask* kept)
{
    Typeface::Impl* face = run.font.typeface().impl();
    if (!face)
        return;
    // floor keeps the fractions from 0 up to 1 for negative origins too: -0.25 splits into -1 and
    // 0.75.
    double originX = std::floor(toDevice.x0), originY = std::floor(toDevice.y0);
    double fractionX = toDevice.x0 - originX, fractionY = toDevice.y0 - originY;
    if (std::abs(originX) > 1e7 || std::abs(originY) > 1e7)
        return; // beyond what the rasteriser can place
    bool keeping = kept && kept->tooLargeAtScale != toDevice.xx;
    bool reusable = keeping && kept->valid && kept->fractionX == fractionX && kept->fractionY == fractionY
        && kept->scale == toDevice.xx;
    if (reusable || (keeping && keepMask(run, *face, toDevice, fractionX, fractionY, *kept))) {
        if (kept->coverage) {
            // The kept box is relative to the whole-pixel origin: with x0 = 100.25 and left = 3
            // the mask goes to x = 103.
            int x = int(originX) + kept->left, y = int(originY) + kept->top;
            RectF area = RectF::fromXYWH(float(x), float(y), float(cairo_image_surface_get_width(kept->coverage.get())),
                float(cairo_image_surface_get_height(kept->coverage.get())));
            if (area.intersects(deviceClip))
                maskAt(cr, kept->coverage.get(), x, y);
        }
        // The mask records only that there are colour glyphs, so these are placed again, this time
        // with the real origin and clip.
        if (kept->hasColor) {
            thread_local Placement placement;
            place(run, *face, toDevice, deviceClip, placement);
            paintColor(cr, placement, alpha);
            placement.glyphs.clear();
        }
        return;
    }
    // Reached without `kept`, at a scale already known to be too large, or when keepMask has just
    // found the run too large.
    paintOnce(cr, run, *face, toDevice, deviceClip, alpha);
}

} // namespace glimra::gfx
