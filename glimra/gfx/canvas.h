#pragma once

#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/color.h"
#include "glimra/gfx/matrix.h"
#include "glimra/gfx/paint.h"
#include "glimra/gfx/rectF.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace glimra::gfx {

class Image;
class Path;
class ScaledFont;
class TextBlob;

/** How an image is sampled when it is drawn at another size. */
enum class Sampling : std::uint8_t { Nearest, Linear };

/**
 * Draws into a `Bitmap`: shapes, paths, text and images, through a stack of
 * saved states (transform, clip, layers). Coordinates are floats; the
 * transform maps them to the bitmap's pixels. Device coordinates must stay
 * within a few million pixels (the rasteriser's fixed point ends near ±8
 * million), so code that scrolls far paints relative to its viewport.
 *
 * Angles are in degrees, 0 at the right and growing clockwise on screen.
 * Text is drawn from its baseline origin. Every call is clipped; nothing is
 * drawn outside the bitmap. UI thread only.
 */
class Canvas {
public:
    /** A canvas on the bitmap's pixels; it keeps the pixels alive. An empty bitmap gives a canvas that draws nothing. */
    explicit Canvas(Bitmap target);
    ~Canvas();

    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    /** The bitmap this canvas draws into. */
    const Bitmap& target() const;
    int width() const;
    int height() const;

    // [SECTION] Saved state

    /** Saves transform and clip; returns the save count before the call. */
    int save();
    /**
     * Saves like `save` and draws what follows into a transparent layer that
     * `restore` composites onto the canvas with the paint's alpha, tint and
     * blend mode (a null paint composites unchanged). `bounds`, in local
     * coordinates, may limit the layer; drawing outside it is lost.
     */
    int saveLayer(const RectF* bounds, const Paint* paint);
    int saveLayerAlpha(const RectF* bounds, std::uint8_t alpha);
    /** Undoes the latest save; does nothing when nothing is saved. */
    void restore();
    /** 1 with nothing saved, one more per save or layer. */
    int saveCount() const;
    /** Restores until the save count is `count` (at least 1). */
    void restoreToCount(int count);

    // [SECTION] Transform

    void translate(float dx, float dy);
    void scale(float sx, float sy);
    void rotate(float degrees);
    /** Rotates about the point (px, py). */
    void rotate(float degrees, float px, float py);
    /** Applies `matrix` before the current transform (to local coordinates). */
    void concat(const Matrix& matrix);
    /** Replaces the whole transform from local coordinates to the bitmap's pixels. */
    void setMatrix(const Matrix& matrix);
    void resetMatrix();
    Matrix totalMatrix() const;

    // [SECTION] Clip (always intersecting)

    /** Without anti-aliasing the edges snap to whole pixels. */
    void clipRect(const RectF& rect, bool antiAlias = false);
    void clipRoundRect(const RectF& rect, float rx, float ry, bool antiAlias = true);
    void clipPath(const Path& path, bool antiAlias = true);
    /** The clip's bounds in local coordinates; empty when everything is clipped away. */
    RectF localClipBounds() const;
    /** The clip's bounds in the bitmap's pixels (whole numbers). */
    RectF deviceClipBounds() const;
    /** True when nothing drawn inside `rect` (local coordinates) could show. */
    bool quickReject(const RectF& rect) const;

    // [SECTION] Drawing

    /** Replaces every pixel inside the clip with the colour (no blending). */
    void clear(Color color);
    void drawColor(Color color, BlendMode mode = BlendMode::SrcOver);
    /** Fills the whole clip with the paint. */
    void drawPaint(const Paint& paint);
    void drawRect(const RectF& rect, const Paint& paint);
    void drawRoundRect(const RectF& rect, float rx, float ry, const Paint& paint);
    void drawCircle(float cx, float cy, float radius, const Paint& paint);
    void drawOval(const RectF& oval, const Paint& paint);
    /**
     * The arc of the ellipse inscribed in `oval`; with `useCenter` the two ends
     * are joined to the centre (a pie). A sweep of 360 or more is the whole ellipse.
     */
    void drawArc(const RectF& oval, float startDegrees, float sweepDegrees, bool useCenter, const Paint& paint);
    /** Always stroked, whatever the paint's style. */
    void drawLine(float x0, float y0, float x1, float y1, const Paint& paint);
    void drawPath(const Path& path, const Paint& paint);

    /** The whole image at its own size with its top-left at (x, y). */
    void drawImage(const Image& image, float x, float y, const Paint* paint = nullptr);
    /** The whole image stretched into `dst` (the aspect ratio is not kept). */
    void drawImageRect(const Image& image, const RectF& dst, Sampling sampling = Sampling::Linear,
        const Paint* paint = nullptr);
    /** The part `src` of the image (image pixels) stretched into `dst`. */
    void drawImageRect(const Image& image, const RectF& src, const RectF& dst, Sampling sampling,
        const Paint* paint = nullptr);

    /** The blob's runs with its origin at (x, y), in the paint's colour or shader. */
    void drawTextBlob(const TextBlob& blob, float x, float y, const Paint& paint);
    /**
     * UTF-8 text in one font, one glyph per code point (the font's missing-glyph
     * glyph where it has none), from the baseline origin (x, y).
     */
    void drawText(std::string_view utf8, float x, float y, const ScaledFont& font, const Paint& paint);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace glimra::gfx
