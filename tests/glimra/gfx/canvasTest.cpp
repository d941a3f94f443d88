/*
 * Draws simple shapes into small bitmaps through a Canvas and reads single pixels back to pin down
 * the rules for colour, clips, transforms, layers, blur, gradients, strokes and paths. The canvas
 * writes into the pixels of the bitmap it was given, so a test draws through one and checks the
 * other. Pixel x spans x to x + 1 with its centre at x + 0.5, and most expected values follow from
 * that. Shapes drawn without antialiasing allow exact comparisons; blended or rounded values get a
 * tolerance. Each test sets up its own pixels, so the order of the tests does not matter.
 */
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/image.h"
#include "glimra/gfx/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace glimra::gfx;

namespace {

// Channels run from 0 to 255 and are not premultiplied. Plain ints let expected values come
// straight from arithmetic.
struct Rgba {
    int r, g, b, a;
};

// Bitmap::pixel returns the colour with the alpha divided out again, so the result can be compared
// with the colour that was drawn.
Rgba rgbaAt(const Bitmap& bitmap, int x, int y)
{
    Color c = bitmap.pixel(x, y);
    return { redOf(c), greenOf(c), blueOf(c), alphaOf(c) };
}

// The default tolerance of 1 covers the rounding of 8-bit channels when they are multiplied by
// alpha and divided back.
void expectNear(const Rgba& actual, const Rgba& expected, int tolerance = 1)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Antialiasing is off unless asked for, so that a pixel is either painted or not and edges can be
// checked exactly.
Paint fill(Color color, bool antiAlias = false)
{
    Paint paint(color);
    paint.setAntiAlias(antiAlias);
    return paint;
}

// The standard normal cumulative distribution.
double phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

} // namespace

// Checks each result through both ways of reading back, pixel() and readRgba(), which must agree
// on the channel order and on dividing out the alpha.
TEST(Canvas, ColoursSurvivePremultiplyAndByteOrder)
{
    struct Case {
        const char* name;
        Color background;
        Color drawn;
        Rgba expected; // unpremultiplied, as read back
    };
    // Source-over blending gives the third case: red is 255 * 128 / 255 = 128, blue keeps 255 *
    // 127 / 255 = 127, and alpha is 128 + 127 = 255. In the faint case, premultiplied white is
    // stored as 3 in every channel and must still come back as 255.
    const Case cases[] = {
        { "opaque on nothing", 0x00000000, 0xffff0000, { 255, 0, 0, 255 } },
        { "half alpha keeps its colour", 0x00000000, 0x80ff8040, { 255, 128, 64, 128 } },
        { "half red over opaque blue", 0xff0000ff, 0x80ff0000, { 128, 0, 127, 255 } },
        { "faint white", 0x00000000, 0x03ffffff, { 255, 255, 255, 3 } },
        { "fully transparent draws nothing", 0xff102030, 0x00ffffff, { 0x10, 0x20, 0x30, 255 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap = Bitmap::allocate(4, 4);
        bitmap.erase(c.background);
        Canvas canvas(bitmap);
        canvas.drawRect({ 0, 0, 4, 4 }, fill(c.drawn));
        expectNear(rgbaAt(bitmap, 2, 2), c.expected);
        auto rgba = bitmap.readRgba();
        // Four bytes for each of the 4 by 4 pixels. This is fatal on failure because the next line
        // indexes into the result.
        ASSERT_EQ(rgba.size(), 4u * 4 * 4);
        expectNear({ rgba[0], rgba[1], rgba[2], rgba[3] }, c.expected);
    }

    // In memory the pixels are premultiplied native words: B, G, R, A on little-endian machines.
    Bitmap bitmap = Bitmap::allocate(1, 1);
    // Red at alpha 128 is stored as 255 * 128 / 255 = 128, not 255, and sits in the third byte.
    Canvas(bitmap).drawRect({ 0, 0, 1, 1 }, fill(0x80ff0000));
    const std::uint8_t* p = bitmap.pixels();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(p[2], 128, 1);
    EXPECT_EQ(p[3], 128);
}

// A hard clip keeps or drops whole pixels by their centres. Pixel 2 has its centre at 2.5, inside
// 2.3, and pixel 6 at 6.5, inside 6.7, while 1.5 and 7.5 fall outside. The paint is antialiased on
// purpose: that must not soften the edge of the clip.
TEST(Canvas, RectClipWithoutAntiAliasSnapsToWholePixels)
{
    Bitmap bitmap = Bitmap::allocate(10, 10);
    Canvas canvas(bitmap);
    canvas.clipRect({ 2.3f, 2.3f, 6.7f, 6.7f });
    canvas.drawRect({ 0, 0, 10, 10 }, fill(0xff00ff00, true));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 2 && x <= 6 && y >= 2 && y <= 6; // pixel centres inside the clip
            EXPECT_EQ(alphaOf(bitmap.pixel(x, y)), inside ? 255 : 0) << x << "," << y;
        }
    }
    // Right and bottom are exclusive, so 7 means that pixel 6 is the last one kept.
    EXPECT_EQ(canvas.deviceClipBounds(), (RectF { 2, 2, 7, 7 }));
}

TEST(Canvas, AntiAliasedClipBlendsItsEdges)
{
    Bitmap bitmap = Bitmap::allocate(10, 10);
    Canvas canvas(bitmap);
    // The clip is antialiased and the paint is not, so the soft edge can come only from the clip.
    // It covers half of pixel 2, hence an alpha of about 128.
    canvas.clipRect({ 2.5f, 0, 8, 10 }, true);
    canvas.drawRect({ 0, 0, 10, 10 }, fill(0xff000000));
    EXPECT_EQ(alphaOf(bitmap.pixel(1, 5)), 0);
    EXPECT_NEAR(alphaOf(bitmap.pixel(2, 5)), 128, 2);
    EXPECT_EQ(alphaOf(bitmap.pixel(3, 5)), 255);
}

TEST(Canvas, RestoreBringsBackClipAndTransform)
{
    Bitmap bitmap = Bitmap::allocate(20, 20);
    Canvas canvas(bitmap);
    EXPECT_EQ(canvas.saveCount(), 1);
    // save() returns the count from before the save, which is the value to hand to
    // restoreToCount() to undo it.
    EXPECT_EQ(canvas.save(), 1);
    canvas.translate(10, 0);
    canvas.clipRect({ 0, 0, 5, 5 });
    EXPECT_EQ(canvas.save(), 2);
    canvas.scale(2, 2);
    // The scale applies to what is drawn later and leaves the earlier offset alone: x maps to 2x +
    // 10. Scaling the offset as well would give 20.
    EXPECT_EQ(canvas.totalMatrix(), (Matrix { 2, 0, 10, 0, 2, 0 }));
    canvas.restoreToCount(1);
    EXPECT_EQ(canvas.saveCount(), 1);
    EXPECT_TRUE(canvas.totalMatrix().isIdentity());
    canvas.restore(); // nothing saved: no effect
    // This pixel lies outside the clip set above, which covers 10 to 15 by 0 to 5 on the device,
    // so it is painted only if the clip was restored along with the matrix.
    canvas.drawRect({ 15, 15, 20, 20 }, fill(0xffffffff));
    EXPECT_EQ(alphaOf(bitmap.pixel(17, 17)), 255);
}

TEST(Canvas, RoundRectClipCutsTheCorners)
{
    Bitmap bitmap = Bitmap::allocate(20, 20);
    Canvas canvas(bitmap);
    canvas.clipRoundRect({ 0, 0, 20, 20 }, 8, 8);
    canvas.drawRect({ 0, 0, 20, 20 }, fill(0xff000000));
    // The top left arc has its centre at (8, 8). The centre of pixel (1, 1) is 6.5 away on both
    // axes, about 9.2 in all, which is beyond the radius of 8.
    for (auto [x, y] : { std::pair { 0, 0 }, { 19, 0 }, { 0, 19 }, { 19, 19 }, { 1, 1 } })
        EXPECT_EQ(alphaOf(bitmap.pixel(x, y)), 0) << x << "," << y;
    // Pixel (4, 4) is 3.5 away from the arc's centre on both axes, about 4.9 in all, so it stays.
    // The edge midpoints show that only the corners are cut.
    for (auto [x, y] : { std::pair { 10, 0 }, { 0, 10 }, { 10, 10 }, { 19, 10 }, { 4, 4 } })
        EXPECT_EQ(alphaOf(bitmap.pixel(x, y)), 255) << x << "," << y;
}

TEST(Canvas, SetMatrixReplacesTheWholeTransform)
{
    Bitmap bitmap = Bitmap::allocate(20, 20);
    Canvas canvas(bitmap);
    canvas.translate(5, 5);
    Matrix m = canvas.totalMatrix();
    m.translateY = 12; // keep x, replace the vertical offset, as scrolled content does
    // Had the matrix been combined with the current one, the offsets would add up to (10, 17) and
    // pixel (5, 12) would stay empty.
    canvas.setMatrix(m);
    canvas.drawRect({ 0, 0, 2, 2 }, fill(0xff000000));
    EXPECT_EQ(alphaOf(bitmap.pixel(5, 12)), 255);
    EXPECT_EQ(alphaOf(bitmap.pixel(5, 5)), 0);
}

TEST(Canvas, RotationTurnsClockwiseAboutThePivot)
{
    Bitmap bitmap = Bitmap::allocate(21, 21);
    Canvas canvas(bitmap);
    // The pivot is the centre of the middle pixel, so the turned bar falls on whole pixels again:
    // x 12 to 20, y 10 to 11 becomes x 10 to 11, y 12 to 20.
    canvas.rotate(90, 10.5f, 10.5f);
    // A bar to the right of the centre ends up below it.
    canvas.drawRect({ 12, 10, 20, 11 }, fill(0xff000000));
    EXPECT_EQ(alphaOf(bitmap.pixel(10, 15)), 255);
    EXPECT_EQ(alphaOf(bitmap.pixel(15, 10)), 0);
    // A turn the other way would have put the bar here.
    EXPECT_EQ(alphaOf(bitmap.pixel(10, 5)), 0);
}

TEST(Canvas, LayerTintKeepsCoverageAndTakesTheTintColour)
{
    Bitmap bitmap = Bitmap::allocate(10, 10);
    Canvas canvas(bitmap);
    Paint layer;
    layer.setTint(0xff00c000);
    // Drawing now goes into the layer. The tint takes effect when restore() puts the layer onto
    // the bitmap: it replaces the colours drawn and keeps their alpha.
    canvas.saveLayer(nullptr, &layer);
    canvas.drawRect({ 0, 0, 5, 10 }, fill(0x80ff0000));
    canvas.drawRect({ 5, 0, 10, 5 }, fill(0xff0000ff));
    canvas.restore();
    expectNear(rgbaAt(bitmap, 2, 2), { 0, 0xc0, 0, 128 });
    expectNear(rgbaAt(bitmap, 7, 2), { 0, 0xc0, 0, 255 });
    EXPECT_EQ(alphaOf(bitmap.pixel(7, 7)), 0);
}

TEST(Canvas, LayerAlphaAppliesToTheWholeLayerOnce)
{
    Bitmap bitmap = Bitmap::allocate(10, 10);
    Canvas canvas(bitmap);
    canvas.saveLayerAlpha(nullptr, 128);
    // Two overlapping opaque shapes: a layer fades the union, not each shape.
    canvas.drawRect({ 0, 0, 6, 10 }, fill(0xff0000ff));
    canvas.drawRect({ 4, 0, 10, 10 }, fill(0xff0000ff));
    canvas.restore();
    EXPECT_NEAR(alphaOf(bitmap.pixel(2, 5)), 128, 1);
    // In the overlap of the two shapes. Fading each shape by itself would build up to about 128 +
    // 128 * 127 / 255 = 192 here.
    EXPECT_NEAR(alphaOf(bitmap.pixel(5, 5)), 128, 1);
}

TEST(Canvas, LayerBoundsLimitWhatTheLayerKeeps)
{
    Bitmap bitmap = Bitmap::allocate(10, 10);
    Canvas canvas(bitmap);
    RectF bounds { 0, 0, 5, 5 };
    // The rectangle drawn next is larger than the bounds, so what is missing outside them was cut
    // by the layer.
    canvas.saveLayer(&bounds, nullptr);
    canvas.drawRect({ 0, 0, 10, 10 }, fill(0xff000000));
    canvas.restore();
    EXPECT_EQ(alphaOf(bitmap.pixel(2, 2)), 255);
    EXPECT_EQ(alphaOf(bitmap.pixel(7, 7)), 0);
}

TEST(Canvas, SourceInChangesOnlyThePixelsTheShapeCovers)
{
    Bitmap bitmap = Bitmap::allocate(10, 10);
    Canvas canvas(bitmap);
    canvas.drawRect({ 0, 0, 10, 10 }, fill(0x80ff0000));
    Paint in = fill(0xff0000ff);
    // SrcIn multiplies the source by the alpha already on the canvas and drops the old colour:
    // opaque blue over alpha 128 becomes blue at 128.
    in.setBlendMode(BlendMode::SrcIn);
    canvas.drawRect({ 0, 0, 5, 10 }, in);
    expectNear(rgbaAt(bitmap, 2, 5), { 0, 0, 255, 128 }); // the source, kept where the canvas had alpha
    expectNear(rgbaAt(bitmap, 7, 5), { 255, 0, 0, 128 }); // outside the shape: untouched
}

TEST(Canvas, BlurredRectFollowsTheGaussianProfile)
{
    constexpr float sigma = 4;
    Bitmap bitmap = Bitmap::allocate(80, 80);
    Canvas canvas(bitmap);
    Paint shadow = fill(0xff000000, true);
    shadow.setBlurSigma(sigma);
    canvas.drawRect({ 20, 20, 60, 60 }, shadow);

    // Along the middle row the coverage is the difference of two normal CDFs.
    for (int x = 0; x < 80; ++x) {
        double centre = x + 0.5;
        // Pixel 20, just inside the left edge, has its centre at 20.5: phi(0.125) is about 0.55,
        // which gives 140. Row 40 is 5 sigma from the top and bottom edges, so the vertical
        // falloff can be left out. The tolerance of 8 leaves room for a blur that only
        // approximates a Gaussian.
        double expected = 255 * (phi((centre - 20) / sigma) - phi((centre - 60) / sigma));
        EXPECT_NEAR(alphaOf(bitmap.pixel(x, 40)), expected, 8) << "x " << x;
    }
    // The spread ends within a few sigma: nothing far outside, nothing beyond the corners' reach.
    EXPECT_EQ(alphaOf(bitmap.pixel(2, 40)), 0);
    EXPECT_EQ(alphaOf(bitmap.pixel(77, 77)), 0);
    // The centre of this pixel is 11.5 from the edge, nearly 3 sigma, where the profile gives
    // about 0.5 of 255.
    EXPECT_LE(alphaOf(bitmap.pixel(20 - 12, 40)), 3);
    // Symmetric about the shape.
    for (int d = 0; d < 20; ++d)
        EXPECT_NEAR(alphaOf(bitmap.pixel(20 + d, 40)), alphaOf(bitmap.pixel(59 - d, 40)), 1) << d;
}

TEST(Canvas, CachedBlurMatchesAFreshOneAtAnotherPlace)
{
    Paint shadow = fill(0x80000000, true);
    shadow.setBlurSigma(2);
    Bitmap first = Bitmap::allocate(40, 40);
    Bitmap second = Bitmap::allocate(40, 40);
    Canvas(first).drawRoundRect({ 5.5f, 5, 25.5f, 20 }, 4, 4, shadow);
    {
        Canvas canvas(second);
        // A whole-pixel move keeps the fraction of the left edge at 0.5 (5.5 becomes 12.5), so the
        // blurred shape must be the same pixel for pixel.
        canvas.translate(7, 9); // same pixel phase, so the cached mask serves
        canvas.drawRoundRect({ 5.5f, 5, 25.5f, 20 }, 4, 4, shadow);
    }
    // The limits are 40 - 9 = 31 rows and 40 - 7 = 33 columns, so the shifted pixel stays within
    // the second bitmap.
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 33; ++x)
            ASSERT_EQ(first.pixel(x, y), second.pixel(x + 7, y + 9)) << x << "," << y;
    // Two blank bitmaps would also match, so this makes sure that a shadow was drawn at all.
    EXPECT_GT(alphaOf(first.pixel(15, 12)), 100);
}

TEST(Canvas, LinearGradientIsClampedAndInterpolated)
{
    Bitmap bitmap = Bitmap::allocate(60, 1);
    Canvas canvas(bitmap);
    const Color colors[] = { 0xffff0000, 0xff0000ff };
    Paint paint;
    // The gradient runs from x 10 to 50 on a bitmap 60 wide. The 10 pixels left over at each end
    // must repeat the nearest end colour. Without stops, the two colours sit at the two ends.
    paint.setShader(Shader::linearGradient({ 10, 0 }, { 50, 0 }, colors));
    canvas.drawRect({ 0, 0, 60, 1 }, paint);
    expectNear(rgbaAt(bitmap, 2, 0), { 255, 0, 0, 255 });
    expectNear(rgbaAt(bitmap, 57, 0), { 0, 0, 255, 255 });
    // t is 0.4875, so red is expected at 131 and blue at 124.
    double t = (29.5 - 10) / 40; // the centre of pixel 29
    expectNear(rgbaAt(bitmap, 29, 0), { int(std::lround(255 * (1 - t))), 0, int(std::lround(255 * t)), 255 }, 3);
}

TEST(Canvas, GradientInterpolatesUnpremultipliedColour)
{
    // A fade from opaque white to transparent white stays white all the way.
    Bitmap bitmap = Bitmap::allocate(20, 1);
    Canvas canvas(bitmap);
    const Color colors[] = { 0xffffffff, 0x00ffffff };
    Paint paint;
    paint.setShader(Shader::linearGradient({ 0, 0 }, { 20, 0 }, colors));
    canvas.drawRect({ 0, 0, 20, 1 }, paint);
    // The centre of pixel 10 is at 10.5 / 20 = 0.525 of the way, so alpha is 255 * 0.475 = 121,
    // while red must stay at 255.
    Rgba mid = rgbaAt(bitmap, 10, 0);
    EXPECT_NEAR(mid.a, 121, 3);
    EXPECT_NEAR(mid.r, 255, 2);
}

TEST(Canvas, RadialGradientRunsFromCentreToRadius)
{
    Bitmap bitmap = Bitmap::allocate(41, 41);
    Canvas canvas(bitmap);
    const Color colors[] = { 0xffffffff, 0xff000000 };
    const float stops[] = { 0, 1 };
    Paint paint;
    // The centre (20.5, 20.5) is the middle of pixel 20, so that pixel gets the first colour.
    // Pixel 25 is 5 away, half the radius, hence the middle grey. Pixel 38 is 18 away, past the
    // radius, and keeps the last colour.
    paint.setShader(Shader::radialGradient({ 20.5f, 20.5f }, 10, colors, stops));
    canvas.drawRect({ 0, 0, 41, 41 }, paint);
    expectNear(rgbaAt(bitmap, 20, 20), { 255, 255, 255, 255 }, 2);
    expectNear(rgbaAt(bitmap, 25, 20), { 128, 128, 128, 255 }, 3);
    expectNear(rgbaAt(bitmap, 38, 20), { 0, 0, 0, 255 });
    expectNear(rgbaAt(bitmap, 2, 2), { 0, 0, 0, 255 });
    EXPECT_FALSE(Shader::radialGradient({ 0, 0 }, 0, colors)); // no radius, no gradient
}

TEST(Canvas, ArcCoversOnlyItsSweep)
{
    Bitmap bitmap = Bitmap::allocate(41, 41);
    Canvas canvas(bitmap);
    Paint stroke = fill(0xff000000, true);
    stroke.setStyle(PaintStyle::Stroke);
    stroke.setStrokeWidth(3);
    // From 0 degrees (right) clockwise to 90 degrees (bottom).
    canvas.drawArc({ 5, 5, 36, 36 }, 0, 90, false, stroke);
    // Finds the pixel on the middle of the stroke. The oval has its centre at 20.5 and a radius of
    // 15.5, and y grows downwards, so positive angles run clockwise. At 45 degrees both
    // coordinates are 20.5 + 10.96, which is pixel (31, 31).
    auto alphaAtAngle = [&](double degrees) {
        double a = degrees * 3.14159265358979 / 180;
        return alphaOf(bitmap.pixel(int(20.5 + 15.5 * std::cos(a)), int(20.5 + 15.5 * std::sin(a))));
    };
    EXPECT_GT(alphaAtAngle(45), 200);
    EXPECT_GT(alphaAtAngle(80), 200);
    EXPECT_EQ(alphaAtAngle(135), 0);
    EXPECT_EQ(alphaAtAngle(270), 0);
    EXPECT_EQ(alphaOf(bitmap.pixel(20, 20)), 0); // not a pie

    Bitmap pie = Bitmap::allocate(41, 41);
    // With the flag set to true the arc is closed through the centre, so a filled quarter results:
    // pixel (25, 25) lies in it, and (15, 25) is to the left of the centre, outside the sweep.
    Canvas(pie).drawArc({ 5, 5, 36, 36 }, 0, 90, true, fill(0xff000000));
    EXPECT_EQ(alphaOf(pie.pixel(25, 25)), 255);
    EXPECT_EQ(alphaOf(pie.pixel(15, 25)), 0);
}

TEST(Canvas, StrokeWidthAndCaps)
{
    Bitmap bitmap = Bitmap::allocate(30, 30);
    Canvas canvas(bitmap);
    Paint hairline = fill(0xff000000);
    hairline.setStyle(PaintStyle::Stroke); // width 0: one device pixel
    // y 2.5 is the centre of row 2, so the single-pixel line falls on that row without ambiguity.
    canvas.drawLine(0, 2.5f, 30, 2.5f, hairline);
    EXPECT_EQ(alphaOf(bitmap.pixel(10, 2)), 255);
    EXPECT_EQ(alphaOf(bitmap.pixel(10, 1)), 0);
    EXPECT_EQ(alphaOf(bitmap.pixel(10, 3)), 0);

    Paint round = fill(0xff000000);
    round.setStrokeWidth(6);
    round.setStrokeCap(StrokeCap::Round);
    // drawLine strokes even though the paint's style was not set to Stroke. A width of 6 about y
    // 15 covers 12 to 18, so row 12 is painted and row 18 is not. The cap has a radius of 3 and
    // reaches back to x 7.
    canvas.drawLine(10, 15, 20, 15, round);
    EXPECT_EQ(alphaOf(bitmap.pixel(8, 15)), 255);  // the round cap reaches past the end
    EXPECT_EQ(alphaOf(bitmap.pixel(15, 12)), 255); // half the width above the line
    EXPECT_EQ(alphaOf(bitmap.pixel(15, 18)), 0);
    Paint butt = round;
    butt.setStrokeCap(StrokeCap::Butt);
    canvas.drawLine(10, 25, 20, 25, butt);
    // A butt cap ends exactly at the line's first point, x 10, so pixel 8 stays empty.
    EXPECT_EQ(alphaOf(bitmap.pixel(8, 25)), 0);
}

TEST(Canvas, CubicPathFillsWhatItEncloses)
{
    Bitmap bitmap = Bitmap::allocate(40, 40);
    Canvas canvas(bitmap);
    Path path;
    // The curve's x at its middle is (20 + 3 * 40 + 3 * 40 + 20) / 8 = 35. It is drawn towards its
    // control points at x 40 but does not reach them, so pixel 33 is filled and 37 is not.
    path.moveTo(0, 0).lineTo(20, 0).cubicTo(40, 0, 40, 40, 20, 40).lineTo(0, 40).close();
    canvas.drawPath(path, fill(0xff000000));
    EXPECT_EQ(alphaOf(bitmap.pixel(10, 20)), 255);
    EXPECT_EQ(alphaOf(bitmap.pixel(33, 20)), 255); // inside the bulge (it peaks at x = 35)
    EXPECT_EQ(alphaOf(bitmap.pixel(37, 20)), 0);
    EXPECT_EQ(alphaOf(bitmap.pixel(37, 2)), 0);
}

TEST(Canvas, ClearReplacesPixelsInsideTheClip)
{
    Bitmap bitmap = Bitmap::allocate(10, 10);
    bitmap.erase(0xffffffff);
    Canvas canvas(bitmap);
    canvas.clipRect({ 0, 0, 5, 10 });
    // Clearing stores the colour instead of blending it. Blending a transparent colour would leave
    // the white as it was.
    canvas.clear(0x00000000);
    EXPECT_EQ(bitmap.pixel(2, 2), 0u);
    EXPECT_EQ(bitmap.pixel(7, 2), 0xffffffffu);
}

TEST(Canvas, QuickRejectAndClipBounds)
{
    Bitmap bitmap = Bitmap::allocate(100, 100);
    Canvas canvas(bitmap);
    canvas.translate(10, 10);
    canvas.clipRect({ 0, 0, 20, 20 });
    EXPECT_EQ(canvas.localClipBounds(), (RectF { 0, 0, 20, 20 }));
    EXPECT_EQ(canvas.deviceClipBounds(), (RectF { 10, 10, 30, 30 }));
    EXPECT_FALSE(canvas.quickReject({ 15, 15, 40, 40 }));
    // quickReject takes local coordinates: x 25 is past the local clip, which ends at 20. Read as
    // device coordinates the rectangle would overlap the clip, which ends at 30 there.
    EXPECT_TRUE(canvas.quickReject({ 25, 0, 40, 40 }));
    EXPECT_TRUE(canvas.quickReject({}));
}

TEST(Canvas, EmptyBitmapCanvasDrawsNothing)
{
    // The braces matter: with round ones this would declare a function instead of a canvas.
    Canvas canvas { Bitmap() };
    canvas.drawRect({ 0, 0, 10, 10 }, fill(0xff000000));
    canvas.save();
    canvas.restore();
    EXPECT_EQ(canvas.width(), 0);
    EXPECT_TRUE(canvas.localClipBounds().isEmpty());
}

TEST(Canvas, WrappedPixelsAreDrawnInPlace)
{
    std::vector<std::uint32_t> pixels(4 * 3, 0);
    {
        // The stride is in bytes: 16 is four 32-bit pixels for a row of three. Pixel (x, y) is
        // therefore found at y * 4 + x in the vector.
        Canvas canvas(Bitmap::wrap(pixels.data(), 3, 3, 16)); // rows padded to 4 pixels
        canvas.drawRect({ 1, 1, 2, 2 }, fill(0xff123456));
    }
    // An opaque colour is unchanged by premultiplying, so the stored word equals the colour
    // itself.
    EXPECT_EQ(pixels[1 * 4 + 1], 0xff123456u);
    EXPECT_EQ(pixels[1 * 4 + 3], 0u); // padding untouched
    // Three pixels need 12 bytes, so a stride of 10 is refused with an empty bitmap.
    EXPECT_TRUE(Bitmap::wrap(pixels.data(), 3, 3, 10).isEmpty()); // stride shorter than a row
}
