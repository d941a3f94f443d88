// Text drawn from our own glyph images: where the ink lands at fractional
// positions, how the glyph cache is keyed and bounded, colour emoji, and the
// cases that still go to Cairo's outline drawing.

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/glyphCache.h"
#include "glimra/gfx/prerenderedGlyphs.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/gfx/textBlob.h"
#include "tests/glimra/gfx/privateFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

using namespace glimra::gfx;
using vantor::test::assetPath;

namespace {

// Installed with the client (scripts/packages.txt): the colour emoji face.
const char* const emojiFontPath = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

struct Ink {
    double sum = 0;        // total coverage, in pixels
    double centroidX = 0;  // coverage-weighted centre
    double centroidY = 0;
};

Ink inkOf(const Bitmap& bitmap)
{
    Ink ink;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            double a = alphaOf(bitmap.pixel(x, y)) / 255.0;
            ink.sum += a;
            ink.centroidX += a * (x + 0.5);
            ink.centroidY += a * (y + 0.5);
        }
    }
    if (ink.sum > 0) {
        ink.centroidX /= ink.sum;
        ink.centroidY /= ink.sum;
    }
    return ink;
}

// Where the ink of row `y` starts, to a fraction of a pixel: the first inked
// pixel is covered only right of the edge.
double leftEdge(const Bitmap& bitmap, int y)
{
    for (int x = 0; x < bitmap.width(); ++x)
        if (int a = alphaOf(bitmap.pixel(x, y)); a > 0)
            return x + 1 - a / 255.0;
    return -1;
}

Bitmap drawn(std::string_view text, const ScaledFont& font, float x, float y, int width = 40, int height = 30)
{
    Bitmap bitmap = Bitmap::allocate(width, height);
    Canvas(bitmap).drawText(text, x, y, font, Paint(0xff000000));
    return bitmap;
}

class GlyphRendering : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantor::test::usePrivateFontConfig();
        inter = Typeface::fromFile(assetPath("Inter-Variable.ttf"));
        ASSERT_TRUE(inter);
        GlyphCache::forThisThread().clear();
    }

    Typeface inter;
};

} // namespace

TEST_F(GlyphRendering, QuarterPixelStepsMoveTheInkByQuarterPixels)
{
    // Cairo alone snapped each glyph to a whole pixel: the "l" stood still for
    // three steps and jumped at the fourth. The centroid of pixel coverage
    // tracks the true position to within a few hundredths; the stem's left
    // edge, read from the coverage of its first pixel, tracks it exactly.
    for (float size : { 11.0f, 13.0f, 16.0f }) {
        SCOPED_TRACE(size);
        ScaledFont font(inter, size);
        Bitmap start = drawn("l", font, 10, 20);
        double firstCentroid = inkOf(start).centroidX;
        double firstEdge = leftEdge(start, 15);
        double previous = firstCentroid;
        for (int k = 1; k <= 4; ++k) {
            Bitmap moved = drawn("l", font, 10 + k / 4.0f, 20);
            double centroid = inkOf(moved).centroidX;
            EXPECT_NEAR(centroid - firstCentroid, k * 0.25, 0.08) << "k = " << k;
            EXPECT_GT(centroid - previous, 0.15) << "k = " << k; // every step moves
            EXPECT_NEAR(leftEdge(moved, 15) - firstEdge, k * 0.25, 0.02) << "k = " << k;
            previous = centroid;
        }
    }
}

TEST_F(GlyphRendering, PositionsRoundToTheNearestQuarterAndBaselinesToWholePixels)
{
    ScaledFont font(inter, 13);
    Ink base = inkOf(drawn("l", font, 10, 20));
    struct Case {
        float dx, dy;
        double expectedDx, expectedDy;
    };
    const Case cases[] = {
        { 0.1f, 0, 0, 0 },        // nearer to 0 than to a quarter
        { 0.2f, 0, 0.25, 0 },     // nearer to a quarter
        { -0.25f, 0, -0.25, 0 },  // left of the pixel: the phase wraps into the pixel before
        { 0, 0.3f, 0, 0 },        // the baseline stays on its pixel...
        { 0, 0.6f, 0, 1 },        // ...or moves a whole pixel, never a fraction
        { 0.75f, -1, 0.75, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dy);
        Ink ink = inkOf(drawn("l", font, 10 + c.dx, 20 + c.dy));
        EXPECT_NEAR(ink.centroidX - base.centroidX, c.expectedDx, 0.08);
        EXPECT_NEAR(ink.centroidY - base.centroidY, c.expectedDy, 1e-6);
        EXPECT_NEAR(ink.sum, base.sum, base.sum * 0.03); // the same glyph, not a smeared one
    }
}

TEST_F(GlyphRendering, LightHintingKeepsHorizontalStemsOnWholeRows)
{
    // The bar of a "T" snaps to the pixel grid vertically: its top row is
    // fully inked rather than split over two half-covered rows.
    for (float size : { 11.0f, 13.0f, 16.0f }) {
        SCOPED_TRACE(size);
        Bitmap bitmap = drawn("T", ScaledFont(inter, size), 10.25f, 24);
        int topRow = -1, darkest = 0;
        for (int y = 0; y < bitmap.height() && topRow < 0; ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                if (alphaOf(bitmap.pixel(x, y)) > 0)
                    topRow = y;
        ASSERT_GE(topRow, 0);
        for (int x = 0; x < bitmap.width(); ++x)
            darkest = std::max(darkest, int(alphaOf(bitmap.pixel(x, topRow))));
        EXPECT_GE(darkest, 230);
    }
}

TEST_F(GlyphRendering, CacheKeepsOneImagePerFaceSizeAndPhase)
{
    GlyphCache& cache = GlyphCache::forThisThread();
    ScaledFont font(inter, 13);
    for (float x : { 10.0f, 10.25f, 10.5f, 10.75f, 11.0f, 30.25f, 10.02f })
        drawn("l", font, x, 20);
    EXPECT_EQ(cache.size(), 4u); // four phases; whole pixels and near-misses reuse them

    drawn("l", ScaledFont(inter, 14), 10, 20);
    EXPECT_EQ(cache.size(), 5u);
    drawn("l", ScaledFont(inter.withWeight(700), 13), 10, 20);
    EXPECT_EQ(cache.size(), 6u); // another weight is another face
    ScaledFont whole(inter, 13);
    whole.setSubpixel(false);
    for (float x : { 10.0f, 10.25f, 10.5f })
        drawn("l", whole, x, 20);
    EXPECT_EQ(cache.size(), 6u); // without sub-pixel positions only phase 0 is used

    // A second frame of the same text renders nothing new.
    std::size_t before = cache.size();
    drawn("Repository history", font, 2.3f, 20, 200);
    std::size_t afterFirst = cache.size();
    EXPECT_GT(afterFirst, before);
    drawn("Repository history", font, 2.3f, 20, 200);
    EXPECT_EQ(cache.size(), afterFirst);
}

TEST(GlyphCache, EvictsTheLeastRecentlyUsedBeyondItsBudgetButHeldImagesLive)
{
    GlyphCache cache;
    auto image = [](std::size_t bytes) {
        GlyphImage i;
        i.width = int(bytes);
        i.height = 1;
        i.coverage.assign(bytes, 0x80);
        return i;
    };
    auto key = [](GlyphId glyph) { return GlyphKey { 1, 13, glyph, 0, true }; };
    const std::size_t quarter = GlyphCache::byteBudget / 4;
    auto held = cache.insert(key(1), image(quarter));
    cache.insert(key(2), image(quarter));
    cache.insert(key(3), image(quarter));
    ASSERT_TRUE(cache.find(key(1))); // 1 is now more recent than 2
    cache.insert(key(4), image(quarter)); // over budget: the oldest, 2, goes
    EXPECT_TRUE(cache.find(key(1)));
    EXPECT_FALSE(cache.find(key(2)));
    EXPECT_TRUE(cache.find(key(3)));
    EXPECT_LE(cache.bytes(), GlyphCache::byteBudget);

    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(held->coverage.size(), quarter); // a holder keeps its image
    EXPECT_EQ(held->coverage.back(), 0x80);

    // One image larger than the whole budget is still kept: it is being drawn.
    auto huge = cache.insert(key(5), image(GlyphCache::byteBudget + 1));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.find(key(5)));
}

// A client fills its glyph cache as it runs; each growth of the table
// rehashed every glyph in it, milliseconds of a frame or of a warm-up handed
// over at tens of thousands. Glyphs of UI text fill the budget and more with
// the table the cache starts with.
TEST(GlyphCache, HoldsABudgetOfUiTextGlyphsWithoutGrowingItsTable)
{
    GlyphCache cache;
    const std::size_t room = cache.capacity();
    const auto twelvePixelsSquare = [] {
        GlyphImage image;
        image.width = image.height = 12;
        image.coverage.assign(144, 0x80);
        return image;
    };
    const std::size_t budgetHolds = GlyphCache::byteBudget / twelvePixelsSquare().byteSize();
    for (std::size_t glyph = 0; glyph < 2 * budgetHolds; ++glyph) // glyphs of four faces at four phases
        cache.insert(GlyphKey { std::uint32_t(glyph % 4), 13, GlyphId(glyph / 16), std::uint8_t(glyph / 4 % 4), true },
            twelvePixelsSquare());
    EXPECT_LE(cache.bytes(), GlyphCache::byteBudget);
    EXPECT_EQ(cache.size(), budgetHolds);
    EXPECT_EQ(cache.capacity(), room);
}

// A warm-up reserves room for what it hands over, a part at a time. Each
// rehash of the glyphs of a client that has run a while takes milliseconds of
// the UI thread: a table with room stays as it is, and one without grows by
// enough that the next parts find room.
TEST(GlyphCache, ReservingRehashesOnlyATableWithoutRoomAndGrowsItByHalf)
{
    GlyphCache cache;
    const std::size_t room = cache.capacity();
    for (GlyphId glyph = 0; glyph < 1000; ++glyph)
        cache.insert(GlyphKey { 1, 13, glyph, 0, true }, GlyphImage {});
    for (const std::size_t asked : { std::size_t(1100), std::size_t(0), room / 2, room }) {
        SCOPED_TRACE(asked);
        cache.reserve(asked);
        EXPECT_EQ(cache.capacity(), room);
    }
    cache.reserve(room + 1);
    const std::size_t grown = cache.capacity();
    EXPECT_GE(grown, room + room / 2);
    cache.reserve(room + 2);
    EXPECT_EQ(cache.capacity(), grown);
    EXPECT_EQ(cache.size(), 1000u);
}

TEST_F(GlyphRendering, TextFollowsClipsLayersAndFarPositions)
{
    ScaledFont font(inter, 16);
    Bitmap bitmap = Bitmap::allocate(100, 30);
    {
        Canvas canvas(bitmap);
        canvas.clipRect({ 0, 0, 30, 30 });
        canvas.drawText("WWWWWWWW", 2, 22, font, Paint(0xff000000));
        canvas.drawText("WWWW", -5e6f, 22, font, Paint(0xff000000)); // far outside: nothing, no huge mask
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 30; x < 100; ++x)
            ASSERT_EQ(alphaOf(bitmap.pixel(x, y)), 0) << x << ", " << y;
    EXPECT_GT(inkOf(bitmap).sum, 20);

    // Half-transparent layer: the text's darkest pixel is half covered.
    Bitmap layered = Bitmap::allocate(60, 30);
    {
        Canvas canvas(layered);
        canvas.saveLayerAlpha(nullptr, 128);
        canvas.drawText("H", 5, 22, font, Paint(0xff000000));
        canvas.restore();
    }
    int darkest = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            darkest = std::max(darkest, int(alphaOf(layered.pixel(x, y))));
    EXPECT_NEAR(darkest, 128, 2);
}

TEST_F(GlyphRendering, ScaledCanvasRendersAtTheDeviceSize)
{
    // A uniform scale renders glyphs at size × scale, as crisp as text drawn at that size.
    Bitmap scaled = Bitmap::allocate(80, 60);
    {
        Canvas canvas(scaled);
        canvas.scale(2, 2);
        canvas.drawText("H", 5, 20, ScaledFont(inter, 13), Paint(0xff000000));
    }
    Bitmap direct = drawn("H", ScaledFont(inter, 26), 10, 40, 80, 60);
    EXPECT_EQ(scaled.readRgba(), direct.readRgba());
}

// Glyphs a worker rendered ahead and the painting thread adopted are the
// images the painting thread would have rendered: the canvas finds every one
// it draws (at each phase, size and edging) and renders nothing itself, and
// the pixels are those of a thread that rendered its own.
TEST_F(GlyphRendering, GlyphsRenderedAheadOnAWorkerAreTheOnesTheCanvasDraws)
{
    struct Case {
        const char* name;
        float size;
        bool subpixel;
        FontEdging edging;
        float scale;
    };
    const Case cases[] = {
        { "sub-pixel", 13, true, FontEdging::AntiAlias, 1 },
        { "whole pixels", 12, false, FontEdging::AntiAlias, 1 },
        { "aliased", 11, true, FontEdging::Alias, 1 },
        { "scaled canvas", 10.5f, true, FontEdging::AntiAlias, 1.5f },
    };
    const std::string text = "Merge branch 'main' of 0123abc";
    const float positions[] = { 2, 2.25f, 2.5f, 2.75f, 3.1f };
    const auto paint = [&](const ScaledFont& font, float scale) {
        std::vector<std::vector<std::uint8_t>> frames;
        for (float x : positions) {
            Bitmap bitmap = Bitmap::allocate(400, 40);
            {
                Canvas canvas(bitmap);
                canvas.scale(scale, scale);
                canvas.drawText(text, x, 20, font, Paint(0xff000000));
            }
            frames.push_back(bitmap.readRgba());
        }
        return frames;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScaledFont font(inter, c.size);
        font.setSubpixel(c.subpixel);
        font.setEdging(c.edging);

        std::vector<std::vector<std::uint8_t>> reference;
        std::thread([&] { reference = paint(font, c.scale); }).join(); // a thread whose cache starts empty

        GlyphCache& cache = GlyphCache::forThisThread();
        cache.clear();
        PrerenderedGlyphs ahead;
        ahead.request(font, text, c.scale);
        ASSERT_GT(ahead.size(), 0u);
        std::thread([&] {
            while (ahead.render(5) > 0) {
            }
        }).join();
        EXPECT_EQ(ahead.adoptIntoThisThread(3), ahead.size() - 3);
        EXPECT_FALSE(glyphsKeptOnThisThread(font, text, c.scale)) << "three of them are kept";
        EXPECT_EQ(ahead.adoptIntoThisThread(), 0u);
        EXPECT_TRUE(glyphsKeptOnThisThread(font, text, c.scale));
        EXPECT_EQ(cache.size(), ahead.size());

        EXPECT_EQ(paint(font, c.scale), reference);
        EXPECT_EQ(cache.size(), ahead.size()) << "every glyph drawn was one rendered ahead";
    }
}

// A blob's own glyphs, asked for where it is drawn: only the phases that draw
// takes, none the cache holds already, and then the draw renders none itself.
TEST_F(GlyphRendering, TheGlyphsOfABlobAskedForWhereItIsDrawnAreAllItDraws)
{
    struct Case {
        const char* name;
        float x;
        float scale;
        float translate; // whole device pixels
    };
    const Case cases[] = {
        { "whole pixel", 3, 1, 0 },
        { "quarter", 2.25f, 1, 7 },
        { "between quarters", 5.1f, 1, 0 },
        { "scaled canvas", 2.5f, 1.5f, 2 },
    };
    const std::string text = "Wafer 0123 (naïve) — done";
    ScaledFont font(inter, 13);
    font.setSubpixel(true);
    // A blob keeps the mask it was drawn with: each draw here has its own.
    const auto blob = [&] { return TextBlob::ofText(text, font); };
    ASSERT_EQ(blob().runs().size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto paint = [&] {
            Bitmap bitmap = Bitmap::allocate(400, 40);
            {
                Canvas canvas(bitmap);
                canvas.translate(c.translate, 0);
                canvas.scale(c.scale, c.scale);
                canvas.drawTextBlob(blob(), c.x, 20, Paint(0xff000000));
            }
            return bitmap.readRgba();
        };
        std::vector<std::uint8_t> reference;
        std::thread([&] { reference = paint(); }).join(); // a thread whose cache starts empty

        GlyphCache& cache = GlyphCache::forThisThread();
        cache.clear();
        PrerenderedGlyphs ahead;
        const std::size_t asked = ahead.requestMissing(blob().runs()[0], c.x, c.scale);
        EXPECT_LE(asked, text.size()) << "one phase a glyph";
        std::thread([&] {
            while (ahead.render(5) > 0) {
            }
        }).join();
        EXPECT_EQ(ahead.adoptIntoThisThread(), 0u);
        EXPECT_EQ(PrerenderedGlyphs().requestMissing(blob().runs()[0], c.x, c.scale), 0u) << "the cache holds them all";

        const std::size_t renderedBefore = glyphsRenderedByDrawsOnThisThread();
        EXPECT_EQ(paint(), reference);
        EXPECT_EQ(glyphsRenderedByDrawsOnThisThread(), renderedBefore) << "every glyph drawn was one rendered ahead";
        EXPECT_EQ(cache.size(), ahead.size());
    }
}

TEST_F(GlyphRendering, RotatedTextIsStillDrawnFromOutlines)
{
    Bitmap bitmap = Bitmap::allocate(60, 120);
    {
        Canvas canvas(bitmap);
        canvas.translate(30, 10);
        canvas.rotate(90);
        canvas.drawText("Commit", 0, 0, ScaledFont(inter, 14), Paint(0xff000000));
    }
    RectF area;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (alphaOf(bitmap.pixel(x, y)) > 0)
                area = area.join({ float(x), float(y), float(x + 1), float(y + 1) });
    EXPECT_GT(area.height(), 2 * area.width()); // runs downwards
}

// The face Cairo draws outlines with is opened at the first such draw; a
// clone along the weight axis draws its own weight there too.
TEST_F(GlyphRendering, RotatedTextOfABoldCloneIsDrawnBold)
{
    const auto inkOfRotated = [](const Typeface& face) {
        Bitmap bitmap = Bitmap::allocate(60, 120);
        {
            Canvas canvas(bitmap);
            canvas.translate(30, 10);
            canvas.rotate(90);
            canvas.drawText("Commit", 0, 0, ScaledFont(face, 14), Paint(0xff000000));
        }
        double ink = 0;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                ink += alphaOf(bitmap.pixel(x, y)) / 255.0;
        return ink;
    };
    const Typeface bold = inter.withWeight(700);
    ASSERT_TRUE(bold);
    EXPECT_GT(inkOfRotated(bold), 1.2 * inkOfRotated(inter));
}

TEST_F(GlyphRendering, ColourEmojiKeepTheirColoursAndAdvance)
{
    ASSERT_TRUE(std::filesystem::exists(emojiFontPath)) << "install fonts-noto-color-emoji (scripts/packages.txt)";
    Typeface emoji = Typeface::fromFile(emojiFontPath);
    ASSERT_TRUE(emoji);
    GlyphId smile = emoji.glyphForChar(0x1F600);
    ASSERT_NE(smile, 0);

    for (float size : { 11.0f, 13.0f, 16.0f }) {
        SCOPED_TRACE(size);
        ScaledFont font(emoji, size);
        float advance = font.measureText("\xF0\x9F\x98\x80"); // U+1F600
        EXPECT_GT(advance, size * 0.9f);
        EXPECT_LT(advance, size * 1.5f);
        RectF bounds = font.glyphBounds(smile);
        EXPECT_NEAR(bounds.width(), size * 1.2, size * 0.3);

        // Drawn in black, the face still shows its yellow.
        Bitmap bitmap = drawn("\xF0\x9F\x98\x80", font, 4.5f, 24);
        int yellow = 0;
        RectF area;
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                Color c = bitmap.pixel(x, y);
                if (alphaOf(c) > 200 && redOf(c) > 200 && greenOf(c) > 150 && blueOf(c) < 120)
                    ++yellow;
                if (alphaOf(c) > 0)
                    area = area.join({ float(x), float(y), float(x + 1), float(y + 1) });
            }
        }
        EXPECT_GT(yellow, int(size * size / 4));
        EXPECT_NEAR(area.width(), bounds.width(), 2.5);
        EXPECT_NEAR(area.left, 4.5 + bounds.left, 1.5);
        EXPECT_NEAR(area.bottom, 24 + bounds.bottom, 1.5);
    }
}
