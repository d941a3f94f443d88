/*
 * Turns canvas calls into operations on one cairo context that sits on the bitmap's surface.
 * Shapes pass a path-building callback to Impl::draw, which fills, strokes or blurs it, while
 * images, text and whole-clip fills talk to the context directly. Transform and clip live in
 * cairo's own state, and a parallel stack remembers what a layer needs when it is composited, so
 * both must be pushed and popped together. Operator, source and antialiasing are left behind by
 * one call and set again by the next, so new drawing code must set its own.
 */
#include "glimra/gfx/canvas.h"

#include "glimra/gfx/bitmapImpl.h"
#include "glimra/gfx/blurMask.h"
#include "glimra/gfx/glyphRunPainter.h"
#include "glimra/gfx/image.h"
#include "glimra/gfx/imageImpl.h"
#include "glimra/gfx/path.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/gfx/shaderImpl.h"
#include "glimra/gfx/textBlob.h"
#include "glimra/gfx/textBlobImpl.h"
#include "glimra/gfx/typefaceImpl.h"
#include "glimra/gfx/utf8.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace glimra::gfx {

namespace {

cairo_operator_t cairoOperator(BlendMode mode)
{
    switch (mode) {
    case BlendMode::SrcOver:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::Src:
        return CAIRO_OPERATOR_SOURCE;
    case BlendMode::Clear:
        return CAIRO_OPERATOR_CLEAR;
    case BlendMode::SrcIn:
        return CAIRO_OPERATOR_IN;
    case BlendMode::DstIn:
        return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DstOut:
        return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::SrcATop:
        return CAIRO_OPERATOR_ATOP;
    case BlendMode::Plus:
        return CAIRO_OPERATOR_ADD;
    case BlendMode::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen:
        return CAIRO_OPERATOR_SCREEN;
    }
    // Reached only by a value that matches no case above; it then blends as SrcOver.
    return CAIRO_OPERATOR_OVER;
}

// Cairo applies these to the whole clip, clearing what the shape does not
// cover; a drawing call here only ever changes the pixels it covers.
bool isUnbounded(BlendMode mode) { return mode == BlendMode::SrcIn || mode == BlendMode::DstIn; }

// Maps bytes to cairo's 0 to 1 range, so 255 becomes exactly 1. The colour stays unpremultiplied,
// as cairo expects here.
void setSourceColor(cairo_t* cr, Color c)
{
    cairo_set_source_rgba(cr, redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, alphaOf(c) / 255.0);
}

// Builds the shader's pattern with the paint's alpha folded into every stop, because a cairo
// source has no alpha of its own. A stop of alpha 128 under paint alpha 128 gets about 0.25. The
// radial form uses two circles with the same centre and an inner radius of 0, so offset 0 is the
// centre and offset 1 the rim.
CairoPattern makeGradient(const Shader::Impl& s, std::uint8_t paintAlpha)
{
    CairoPattern pattern(s.kind == Shader::Impl::Kind::Linear
            ? cairo_pattern_create_linear(s.start.x, s.start.y, s.end.x, s.end.y)
            : cairo_pattern_create_radial(s.start.x, s.start.y, 0, s.start.x, s.start.y, s.radius));
    double alphaScale = paintAlpha / 255.0;
    for (const auto& stop : s.stops)
        cairo_pattern_add_color_stop_rgba(pattern.get(), stop.offset, redOf(stop.color) / 255.0,
            greenOf(stop.color) / 255.0, blueOf(stop.color) / 255.0, alphaOf(stop.color) / 255.0 * alphaScale);
    // Past the first and last stop the end colours continue, so a shape larger than the gradient
    // is still covered.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    return pattern;
}

// With a shader only the paint's alpha counts, not its red, green and blue. Cairo ties a pattern
// to the transform in force when it is set, so set the source after the transform is final.
void setSource(cairo_t* cr, const Paint& paint)
{
    if (const auto* shader = paint.shader().impl()) {
        CairoPattern gradient = makeGradient(*shader, paint.alpha());
        // The context takes its own reference, so the local handle may go at the end of this
        // block.
        cairo_set_source(cr, gradient.get());
    } else {
        setSourceColor(cr, paint.color());
    }
}

// Adds the path to whatever the context already holds; callers start with cairo_new_path. The
// index advances by the points each verb uses: one for Move and Line, three for Cubic, none for
// Close. Move, Line, Cubic, Close thus reads five points, and a verb that advanced wrongly would
// shift all later ones.
void appendPath(cairo_t* cr, const Path& path)
{
    const auto& points = path.points();
    std::size_t p = 0;
    for (PathVerb verb : path.verbs()) {
        switch (verb) {
        case PathVerb::Move:
            cairo_move_to(cr, points[p].x, points[p].y);
            p += 1;
            break;
        case PathVerb::Line:
            cairo_line_to(cr, points[p].x, points[p].y);
            p += 1;
            break;
        case PathVerb::Cubic:
            cairo_curve_to(cr, points[p].x, points[p].y, points[p + 1].x, points[p + 1].y, points[p + 2].x,
                points[p + 2].y);
            p += 3;
            break;
        case PathVerb::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

cairo_line_cap_t cairoCap(StrokeCap cap)
{
    switch (cap) {
    case StrokeCap::Round:
        return CAIRO_LINE_CAP_ROUND;
    case StrokeCap::Square:
        return CAIRO_LINE_CAP_SQUARE;
    default:
        return CAIRO_LINE_CAP_BUTT;
    }
}

cairo_line_join_t cairoJoin(StrokeJoin join)
{
    switch (join) {
    case StrokeJoin::Round:
        return CAIRO_LINE_JOIN_ROUND;
    case StrokeJoin::Bevel:
        return CAIRO_LINE_JOIN_BEVEL;
    default:
        return CAIRO_LINE_JOIN_MITER;
    }
}

// The initialiser goes row by row (xx, xy, x0, then yx, yy, y0), whereas cairo_matrix_init in
// toCairo goes column by column. Doubles are narrowed to float.
Matrix fromCairo(const cairo_matrix_t& m)
{
    return { float(m.xx), float(m.xy), float(m.x0), float(m.yx), float(m.yy), float(m.y0) };
}

cairo_matrix_t toCairo(const Matrix& m)
{
    cairo_matrix_t out;
    cairo_matrix_init(&out, m.scaleX, m.skewY, m.skewX, m.scaleY, m.translateX, m.translateY);
    return out;
}

// The comparison is exact, so even a scale of 1.0001 fails. The translation may be fractional; the
// blur key accounts for that separately.
bool isTranslateOnly(const cairo_matrix_t& m) { return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0; }

} // namespace

namespace {

// A shape as the blur cache can describe it; no kind for other shapes.
struct ShapeInfo {
    // Empty by default, which makes drawBlurred build a new mask on each call instead of using the
    // cache.
    std::optional<BlurShapeKey::Kind> kind;
    // In local coordinates, before the transform.
    RectF rect;
    float rx = 0, ry = 0;
};

} // namespace

// The target bitmap is held here so that its pixels outlive the context drawing on them.
struct Canvas::Impl {
    // One entry per save or layer. The defaults describe a plain save; the other fields are read
    // only when layer is true.
    struct Saved {
        bool layer = false;
        std::uint8_t alpha = 255;
        // An alpha of zero means no tint, and the layer then keeps its own colours.
        Color tint = 0;
        BlendMode blend = BlendMode::SrcOver;
    };

    Bitmap target;
    CairoSurface fallbackSurface; // used when the target is empty
    CairoContext cr;
    std::vector<Saved> stack;


    // Loads the paint's stroke settings into the context. Call it under the transform used for
    // stroking, since a hairline's width is derived from that transform.
    void applyStroke(const Paint& paint)
    {
        double width = paint.strokeWidth();
        if (width <= 0) {
            // A hairline: one device pixel whatever the transform.
            double dx = 1, dy = 0;
            // Converts a one-pixel device step to local units: at scale 2 it is 0.5 long, and a
            // stroke of width 0.5 comes out one pixel wide.
            cairo_device_to_user_distance(cr.get(), &dx, &dy);
            width = std::hypot(dx, dy);
        }
        cairo_set_line_width(cr.get(), width);
        cairo_set_line_cap(cr.get(), cairoCap(paint.strokeCap()));
        cairo_set_line_join(cr.get(), cairoJoin(paint.strokeJoin()));
        cairo_set_miter_limit(cr.get(), paint.miterLimit());
    }

    // Common route for the shapes. The callback only adds a path, in local coordinates, and may
    // run twice for a blurred shape, so it must give the same path each time and must not paint.
    void draw(const Paint& paint, const std::function<void(cairo_t*)>& shape, const ShapeInfo& info = ShapeInfo())
    {
        if (paint.blurSigma() > 0) {
            drawBlurred(paint, shape, info);
            return;
        }
        cairo_t* c = cr.get();
        // A path left over from an earlier call would otherwise be drawn along with this shape.
        cairo_new_path(c);
        cairo_set_antialias(c, paint.isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        cairo_set_operator(c, cairoOperator(paint.blendMode()));
        cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
        setSource(c, paint);
        // Runs after the default fill rule is set, so that drawPath can replace it with even-odd
        // from inside its callback.
        shape(c);
        PaintStyle style = paint.style();
        // For these modes the shape becomes a temporary clip and the source is painted through it,
        // which confines the operator to the shape. The save and restore pair removes that clip
        // afterwards.
        if (isUnbounded(paint.blendMode())) {
            cairo_save(c);
            if (style == PaintStyle::Fill) {
                cairo_clip(c);
            } else {
                // Strokes are limited to their bounding box: good enough for the rare stroked SrcIn.
                applyStroke(paint);
                double x0, y0, x1, y1;
                cairo_stroke_extents(c, &x0, &y0, &x1, &y1);
                // The extents are read, so the original path is dropped; left in place, it would
                // join the rectangle in the clip.
                cairo_new_path(c);
                cairo_rectangle(c, x0, y0, x1 - x0, y1 - y0);
                cairo_clip(c);
            }
            cairo_paint(c);
            cairo_restore(c);
            return;
        }
        switch (style) {
        case PaintStyle::Fill:
            cairo_fill(c);
            break;
        case PaintStyle::Stroke:
            applyStroke(paint);
            cairo_stroke(c);
            break;
        case PaintStyle::StrokeAndFill:
            applyStroke(paint);
            // Keeps the path for the stroke that follows; a plain fill would consume it.
            cairo_fill_preserve(c);
            cairo_stroke(c);
            break;
        }
    }

    // Cairo reports clip extents in user space, so the transform is set to identity for the query
    // and put back. The result is in bitmap pixels and may have fractional edges.
    RectF deviceClip() const
    {
        double x0, y0, x1, y1;
        cairo_t* c = cr.get();
        cairo_matrix_t saved;
        cairo_get_matrix(c, &saved);
        cairo_identity_matrix(c);
        cairo_clip_extents(c, &x0, &y0, &x1, &y1);
        cairo_set_matrix(c, &saved);
        return { float(x0), float(y0), float(x1), float(y1) };
    }

    // The shape's coverage as an A8 mask, blurred, composited in the paint's colour.
    void drawBlurred(const Paint& paint, const std::function<void(cairo_t*)>& shape, const ShapeInfo& info)
    {
        cairo_t* c = cr.get();
        float sigma = paint.blurSigma();
        // Extra pixels on each side that give the blur room to spread past the shape.
        int pad = blurPadding(sigma);
        bool stroke = paint.style() != PaintStyle::Fill;

        // This path on the main context only serves to measure the shape. It is cleared before the
        // mask is made, but the stroke settings stay and are copied to the mask's context.
        cairo_new_path(c);
        shape(c);
        if (stroke)
            applyStroke(paint);
        double x0, y0, x1, y1;
        if (stroke)
            cairo_stroke_extents(c, &x0, &y0, &x1, &y1);
        else
            cairo_fill_extents(c, &x0, &y0, &x1, &y1);
        cairo_new_path(c);
        cairo_matrix_t ctm;
        cairo_get_matrix(c, &ctm);
        // Extents come back in local coordinates; mapping them gives the box in device pixels that
        // the mask must cover.
        RectF device = fromCairo(ctm).mapRect({ float(x0), float(y0), float(x1), float(y1) });
        // The negative inset grows the box by the padding, so a shape just outside the clip is
        // still drawn when its blur reaches in.
        if (device.isEmpty() || !device.inset(float(-pad), float(-pad)).intersects(deviceClip()))
            return;

        // The mask starts on a whole pixel so that compositing needs no resampling. With left
        // 10.3, right 20.6 and a padding of 6, the origin is 4 and the width 21 + 6 - 4 = 23.
        int originX = int(std::floor(device.left)) - pad;
        int originY = int(std::floor(device.top)) - pad;
        int width = int(std::ceil(device.right)) + pad - originX;
        int height = int(std::ceil(device.bottom)) + pad - originY;
        if (width > 8192 || height > 8192)
            return; // a shadow larger than any screen: not worth the memory

        std::optional<BlurShapeKey> key;
        // Under scale or rotation the local size no longer fixes the mask's pixels, so such shapes
        // get no key and bypass the cache.
        if (info.kind && isTranslateOnly(ctm)) {
            double left = ctm.x0 + info.rect.left, top = ctm.y0 + info.rect.top;
            // The fraction of a pixel in eighths: 10.25 gives 2. Antialiased edges depend on it,
            // while the whole-pixel part only moves the mask.
            auto phase = [](double v) { return std::uint8_t(std::lround((v - std::floor(v)) * 8) & 7); };
            // Colour is left out because it is applied at compositing, so one mask serves shadows
            // of different colours. A fill stores stroke width 0, so a width it does not use
            // cannot split the entries.
            key = BlurShapeKey { *info.kind, info.rect.width(), info.rect.height(), info.rx, info.ry, sigma,
                phase(left), phase(top), stroke, stroke ? paint.strokeWidth() : 0.0f };
        }

        auto& cache = BlurMaskCache::forThisThread();
        // The handle takes over the reference that find returns and releases it on leaving; a null
        // result means the mask has to be built.
        CairoSurface mask(key ? cache.find(*key) : nullptr);
        if (mask) {
            // The cached mask was made for the same shape at the same pixel phase.
            width = cairo_image_surface_get_width(mask.get());
            height = cairo_image_surface_get_height(mask.get());
        } else {
            // A new image surface starts fully transparent, so only the shape contributes
            // coverage.
            mask.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
            CairoContext mc(cairo_create(mask.get()));
            cairo_matrix_t shifted = ctm;
            // Moves the origin to the mask's pixel 0: a device x of 10 with origin 4 lands at 6.
            // Scale and rotation stay the same, so the callback's local coordinates still work.
            shifted.x0 -= originX;
            shifted.y0 -= originY;
            cairo_set_matrix(mc.get(), &shifted);
            cairo_set_antialias(mc.get(), paint.isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
            // An A8 surface stores only alpha, so opaque black records pure coverage.
            cairo_set_source_rgba(mc.get(), 0, 0, 0, 1);
            shape(mc.get());
            if (stroke) {
                // Already resolved by applyStroke, so a hairline arrives here with its converted
                // width rather than 0.
                cairo_set_line_width(mc.get(), cairo_get_line_width(c));
                cairo_set_line_cap(mc.get(), cairo_get_line_cap(c));
                cairo_set_line_join(mc.get(), cairo_get_line_join(c));
                cairo_stroke(mc.get());
            } else {
                cairo_fill(mc.get());
            }
            // Drawing ends and the surface is flushed before the blur writes to its bytes
            // directly; the mark_dirty call afterwards tells cairo that they changed.
            mc.reset();
            cairo_surface_flush(mask.get());
            blurAlphaMask(cairo_image_surface_get_data(mask.get()), width, height,
                cairo_image_surface_get_stride(mask.get()), sigma);
            cairo_surface_mark_dirty(mask.get());
            if (key)
                cache.insert(*key, mask.get());
        }

        cairo_save(c);
        // The mask is already in device pixels, so it is placed without the transform. The
        // surrounding save and restore bring back matrix, operator and source.
        cairo_identity_matrix(c);
        cairo_set_operator(c, cairoOperator(paint.blendMode()));
        setSourceColor(c, paint.color());
        cairo_mask_surface(c, mask.get(), originX, originY);
        cairo_restore(c);
    }
};

// Draws on the surface owned by the bitmap's implementation, which is why the target is stored
// before its surface is looked up.
Canvas::Canvas(Bitmap target)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->target = std::move(target);
    cairo_surface_t* surface;
    if (auto* bitmap = m_impl->target.impl()) {
        surface = bitmap->surface.get();
    } else {
        // A surface of zero size still gives a working context, so the other methods need no check
        // for an empty target.
        m_impl->fallbackSurface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0));
        surface = m_impl->fallbackSurface.get();
    }
    m_impl->cr.reset(cairo_create(surface));
}

// Open layers are composited first, since their content would otherwise never reach the bitmap.
// The flush then completes pending drawing so that the pixels can be read directly.
Canvas::~Canvas()
{
    restoreToCount(1);
    cairo_surface_flush(cairo_get_target(m_impl->cr.get()));
}

const Bitmap& Canvas::target() const { return m_impl->target; }
int Canvas::width() const { return m_impl->target.width(); }
int Canvas::height() const { return m_impl->target.height(); }

// The result is meant for restoreToCount: the first save returns 1, and restoreToCount(1) undoes
// it along with anything saved since.
int Canvas::save()
{
    int before = saveCount();
    cairo_save(m_impl->cr.get());
    m_impl->stack.push_back({});
    return before;
}

// Of the paint, only alpha, tint and blend mode are kept, and they are copied, so the pointer need
// not outlive the call.
int Canvas::saveLayer(const RectF* bounds, const Paint* paint)
{
    int before = saveCount();
    cairo_t* c = m_impl->cr.get();
    // Comes before the bounds clip, so that the matching restore removes the clip as well.
    cairo_save(c);
    if (bounds) {
        cairo_new_path(c);
        cairo_rectangle(c, bounds->left, bounds->top, bounds->width(), bounds->height());
        cairo_clip(c);
    }
    // Drawing from here on goes to a transparent group until restore pops it.
    cairo_push_group(c);
    Impl::Saved saved;
    saved.layer = true;
    if (paint) {
        saved.alpha = paint->alpha();
        saved.tint = paint->tint();
        saved.blend = paint->blendMode();
    }
    m_impl->stack.push_back(saved);
    return before;
}

int Canvas::saveLayerAlpha(const RectF* bounds, std::uint8_t alpha)
{
    Paint paint;
    paint.setAlpha(alpha);
    return saveLayer(bounds, &paint);
}

// The order matters for a layer: popping the group brings back the context as it was before the
// push, the result is composited while the bounds clip still holds, and only then does
// cairo_restore drop that clip.
void Canvas::restore()
{
    if (m_impl->stack.empty())
        return;
    Impl::Saved saved = m_impl->stack.back();
    m_impl->stack.pop_back();
    cairo_t* c = m_impl->cr.get();
    if (!saved.layer) {
        cairo_restore(c);
        return;
    }
    CairoPattern layer(cairo_pop_group(c));
    cairo_set_operator(c, cairoOperator(saved.blend));
    // A tinted layer serves as a mask: its alpha decides where the tint shows, and its own colours
    // are discarded.
    if (alphaOf(saved.tint) != 0) {
        Color tint = saved.tint;
        // Both alphas multiply in integers, rounding down: a tint alpha of 128 at layer alpha 128
        // gives 64.
        if (saved.alpha != 255)
            tint = withAlpha(tint, std::uint8_t(alphaOf(tint) * saved.alpha / 255));
        setSourceColor(c, tint);
        cairo_mask(c, layer.get());
    } else {
        cairo_set_source(c, layer.get());
        if (saved.alpha == 255)
            cairo_paint(c);
        else
            cairo_paint_with_alpha(c, saved.alpha / 255.0);
    }
    cairo_restore(c);
}

int Canvas::saveCount() const { return int(m_impl->stack.size()) + 1; }

// The clamp keeps the loop finite, because the count never falls below 1 and restore does nothing
// on an empty stack. A count above the current one changes nothing.
void Canvas::restoreToCount(int count)
{
    count = std::max(count, 1);
    while (saveCount() > count)
        restore();
}

void Canvas::translate(float dx, float dy) { cairo_translate(m_impl->cr.get(), dx, dy); }
void Canvas::scale(float sx, float sy) { cairo_scale(m_impl->cr.get(), sx, sy); }
void Canvas::rotate(float degrees) { concat(Matrix::rotation(degrees)); }

// The call added last acts on points first: move the pivot to the origin, rotate, move back.
// Turning 90 degrees about (10, 0) takes (12, 0) to (2, 0), then (0, 2), then (10, 2).
void Canvas::rotate(float degrees, float px, float py)
{
    translate(px, py);
    rotate(degrees);
    translate(-px, -py);
}

// The matrix must be invertible here and in setMatrix. Cairo puts the context into an error state
// otherwise, and later drawing on it has no effect.
void Canvas::concat(const Matrix& matrix)
{
    cairo_matrix_t m = toCairo(matrix);
    cairo_transform(m_impl->cr.get(), &m);
}

void Canvas::setMatrix(const Matrix& matrix)
{
    cairo_matrix_t m = toCairo(matrix);
    cairo_set_matrix(m_impl->cr.get(), &m);
}

void Canvas::resetMatrix() { cairo_identity_matrix(m_impl->cr.get()); }

Matrix Canvas::totalMatrix() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_impl->cr.get(), &m);
    return fromCairo(m);
}

// Cairo reads the antialias setting when it clips, so it is set first. A clip can only shrink;
// going back to a larger one takes a save before and a restore after.
void Canvas::clipRect(const RectF& rect, bool antiAlias)
{
    cairo_t* c = m_impl->cr.get();
    cairo_new_path(c);
    cairo_rectangle(c, rect.left, rect.top, rect.width(), rect.height());
    cairo_set_antialias(c, antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_clip(c);
}

void Canvas::clipRoundRect(const RectF& rect, float rx, float ry, bool antiAlias)
{
    Path path;
    path.addRoundRect(rect, rx, ry);
    clipPath(path, antiAlias);
}

void Canvas::clipPath(const Path& path, bool antiAlias)
{
    cairo_t* c = m_impl->cr.get();
    cairo_new_path(c);
    appendPath(c, path);
    cairo_set_fill_rule(c, path.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(c, antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_clip(c);
}

RectF Canvas::localClipBounds() const
{
    double x0, y0, x1, y1;
    cairo_clip_extents(m_impl->cr.get(), &x0, &y0, &x1, &y1);
    RectF r { float(x0), float(y0), float(x1), float(y1) };
    // Any empty result becomes the zero rectangle, so callers do not see leftover coordinates.
    return r.isEmpty() ? RectF {} : r;
}

RectF Canvas::deviceClipBounds() const
{
    RectF r = m_impl->deviceClip();
    if (r.isEmpty())
        return {};
    // Rounds outwards so that partly covered pixels count: 3.4 to 9.2 becomes 3 to 10.
    return { std::floor(r.left), std::floor(r.top), std::ceil(r.right), std::ceil(r.bottom) };
}

// Compares bounding boxes, so a rotated rectangle may be kept although nothing of it shows. Stroke
// width and blur are not added; the caller has to include them in the rectangle.
bool Canvas::quickReject(const RectF& rect) const
{
    RectF device = totalMatrix().mapRect(rect);
    return rect.isEmpty() || !device.intersects(m_impl->deviceClip());
}

void Canvas::clear(Color color) { drawColor(color, BlendMode::Src); }

void Canvas::drawColor(Color color, BlendMode mode)
{
    cairo_t* c = m_impl->cr.get();
    cairo_set_operator(c, cairoOperator(mode));
    setSourceColor(c, color);
    cairo_paint(c);
}

// Paints the clip without a path, so the paint's style, stroke and blur play no part. SrcIn and
// DstIn need no extra clip here, since the whole clip is meant to change.
void Canvas::drawPaint(const Paint& paint)
{
    cairo_t* c = m_impl->cr.get();
    cairo_set_operator(c, cairoOperator(paint.blendMode()));
    setSource(c, paint);
    cairo_paint(c);
}

void Canvas::drawRect(const RectF& rect, const Paint& paint)
{
    ShapeInfo info { BlurShapeKey::Kind::Rect, rect };
    m_impl->draw(
        paint, [&](cairo_t* c) { cairo_rectangle(c, rect.left, rect.top, rect.width(), rect.height()); }, info);
}

void Canvas::drawRoundRect(const RectF& rect, float rx, float ry, const Paint& paint)
{
    // If either radius is missing the corners are square, and going through drawRect also files a
    // blurred one under the Rect kind.
    if (rx <= 0 || ry <= 0) {
        drawRect(rect, paint);
        return;
    }
    Path path;
    path.addRoundRect(rect, rx, ry);
    ShapeInfo info { BlurShapeKey::Kind::RoundRect, rect, rx, ry };
    m_impl->draw(paint, [&](cairo_t* c) { appendPath(c, path); }, info);
}

void Canvas::drawCircle(float cx, float cy, float radius, const Paint& paint)
{
    // As its bounding box, a circle at (10, 10) of radius 4 becomes 6, 6, 14, 14, and its blur
    // uses the same cache kind as ovals.
    drawOval({ cx - radius, cy - radius, cx + radius, cy + radius }, paint);
}

void Canvas::drawOval(const RectF& oval, const Paint& paint)
{
    Path path;
    path.addOval(oval);
    ShapeInfo info { BlurShapeKey::Kind::Oval, oval };
    m_impl->draw(paint, [&](cairo_t* c) { appendPath(c, path); }, info);
}

// Goes through drawPath, which passes no shape description, so a blurred arc is masked anew on
// each call.
void Canvas::drawArc(const RectF& oval, float startDegrees, float sweepDegrees, bool useCenter, const Paint& paint)
{
    Path path;
    if (std::abs(sweepDegrees) >= 360) {
        path.addOval(oval);
    } else {
        // A pie starts at the centre, and the close below draws the edge back to it.
        if (useCenter)
            path.moveTo(oval.centerX(), oval.centerY());
        path.arcTo(oval, startDegrees, sweepDegrees, !useCenter);
        if (useCenter)
            path.close();
    }
    drawPath(path, paint);
}

void Canvas::drawLine(float x0, float y0, float x1, float y1, const Paint& paint)
{
    // A copy, so the caller's paint keeps its style. Filling would show nothing, as a line
    // encloses no area.
    Paint stroke = paint;
    stroke.setStyle(PaintStyle::Stroke);
    m_impl->draw(stroke, [&](cairo_t* c) {
        cairo_move_to(c, x0, y0);
        cairo_line_to(c, x1, y1);
    });
}

void Canvas::drawPath(const Path& path, const Paint& paint)
{
    if (path.isEmpty())
        return;
    m_impl->draw(paint, [&](cairo_t* c) {
        // Set inside the callback because draw resets the rule to winding beforehand, and because
        // a blur mask has its own context that needs the rule too.
        cairo_set_fill_rule(c,
            path.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        appendPath(c, path);
    });
}

void Canvas::drawImage(const Image& image, float x, float y, const Paint* paint)
{
    if (!image.isValid())
        return;
    RectF dst = RectF::fromXYWH(x, y, float(image.width()), float(image.height()));
    drawImageRect(image, { 0, 0, float(image.width()), float(image.height()) }, dst, Sampling::Linear, paint);
}

void Canvas::drawImageRect(const Image& image, const RectF& dst, Sampling sampling, const Paint* paint)
{
    if (!image.isValid())
        return;
    drawImageRect(image, { 0, 0, float(image.width()), float(image.height()) }, dst, sampling, paint);
}

void Canvas::drawImageRect(const Image& image, const RectF& src, const RectF& dst, Sampling sampling,
    const Paint* paint)
{
    auto* impl = image.impl();
    cairo_surface_t* pixels = impl ? impl->pixels() : nullptr;
    // Also keeps the divisions by the destination's width and height below away from zero.
    if (!pixels || src.isEmpty() || dst.isEmpty())
        return;
    cairo_t* c = m_impl->cr.get();
    CairoPattern pattern(cairo_pattern_create_for_surface(pixels));
    cairo_matrix_t m;
    // A pattern matrix maps from the canvas to the image, the reverse of the drawing direction.
    // The last step acts first: subtract the destination origin, scale, add the source origin.
    // With a source 100 wide from 20 and a destination 50 wide from 10, canvas x 35 becomes 25,
    // then 50, then image x 70.
    cairo_matrix_init_translate(&m, src.left, src.top);
    cairo_matrix_scale(&m, src.width() / dst.width(), src.height() / dst.height());
    cairo_matrix_translate(&m, -dst.left, -dst.top);
    cairo_pattern_set_matrix(pattern.get(), &m);
    cairo_pattern_set_filter(pattern.get(), sampling == Sampling::Nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    // Samples past the image's border repeat its edge pixels, so smoothing does not fade the
    // outline into transparency.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);

    BlendMode blend = paint ? paint->blendMode() : BlendMode::SrcOver;
    std::uint8_t alpha = paint ? paint->alpha() : 255;
    cairo_save(c);
    cairo_new_path(c);
    cairo_rectangle(c, dst.left, dst.top, dst.width(), dst.height());
    // Without a paint the edges are not antialiased and snap to whole pixels.
    cairo_set_antialias(c, paint && paint->isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // The padded pattern has no end, so this clip is what confines the image to the destination.
    cairo_clip(c);
    cairo_set_operator(c, cairoOperator(blend));
    // With a tint the image acts as a mask: its alpha is kept and its colours are replaced.
    if (paint && paint->hasTint()) {
        Color tint = paint->tint();
        setSourceColor(c, withAlpha(tint, std::uint8_t(alphaOf(tint) * alpha / 255)));
        cairo_mask(c, pattern.get());
    } else {
        cairo_set_source(c, pattern.get());
        if (alpha == 255)
            cairo_paint(c);
        else
            cairo_paint_with_alpha(c, alpha / 255.0);
    }
    cairo_restore(c);
}

// Moves the origin to (x, y) and draws run by run. A run whose face or cairo font is unavailable
// is skipped while the others still appear.
void Canvas::drawTextBlob(const TextBlob& blob, float x, float y, const Paint& paint)
{
    auto* impl = blob.impl();
    if (!impl)
        return;
    cairo_t* c = m_impl->cr.get();
    cairo_matrix_t saved;
    cairo_get_matrix(c, &saved);
    cairo_translate(c, x, y);
    cairo_matrix_t ctm;
    cairo_get_matrix(c, &ctm);
    bool plain = isTranslateOnly(ctm);
    RectF deviceClip = m_impl->deviceClip();
    cairo_set_operator(c, cairoOperator(paint.blendMode()));
    // Set after the translation, so a gradient's coordinates count from the blob's origin rather
    // than the canvas's.
    setSource(c, paint);
    for (std::size_t i = 0; i < impl->runs.size(); ++i) {
        const TextBlob::Run& run = impl->runs[i];
        auto* face = run.font.typeface().impl();
        if (!face)
            continue;
        // Such runs are painted by paintGlyphRun, which gets the matrix, the clip and the paint's
        // alpha; the rest go through cairo's glyph drawing below.
        if (drawsWithGlyphImages(run, ctm)) {
            paintGlyphRun(c, run, ctm, deviceClip, paint.alpha(), &impl->runMaskOf(i));
            continue;
        }
        bool antiAlias = run.font.edging() == FontEdging::AntiAlias;
        // A scaled font is tied to one scale, so it is used only when the transform is a pure
        // translation. Otherwise cairo gets the face, size and options and works out the scaled
        // font from the current matrix.
        if (plain) {
            cairo_scaled_font_t* scaled = face->scaledFont(run.font.size(), antiAlias);
            if (!scaled)
                continue;
            cairo_set_scaled_font(c, scaled);
        } else {
            cairo_font_face_t* drawing = face->drawingFace();
            if (!drawing)
                continue;
            cairo_set_font_face(c, drawing);
            cairo_set_font_size(c, run.font.size());
            cairo_set_font_options(c, textFontOptions(antiAlias));
        }
        const auto& glyphs = impl->glyphsOf(i);
        cairo_show_glyphs(c, glyphs.data(), int(glyphs.size()));
    }
    // Only the matrix is put back; operator, source and font stay as the last run left them.
    cairo_set_matrix(c, &saved);
}

void Canvas::drawText(std::string_view utf8, float x, float y, const ScaledFont& font, const Paint& paint)
{
    // A blob is built on each call, so for text drawn repeatedly it is cheaper to keep one and use
    // drawTextBlob.
    drawTextBlob(TextBlob::ofText(utf8, font), x, y, paint);
}

} // namespace glimra::gfx
