/*
 * Builds images from raw bytes, PNG files and bitmap snapshots, draws them into small bitmaps and
 * reads single pixels back. Raw bytes run red, green, blue, alpha, while `pixel()` returns alpha
 * in the top byte: 255, 0, 0, 255 reads back as 0xffff0000. Every test makes its own images and
 * bitmaps, so they can run in any order.
 */
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace glimra::gfx;

namespace {

// The process id keeps test runs going on at once from sharing a file. Nothing is created here,
// and the caller removes what it writes.
std::filesystem::path tempFile(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("vantor-gfx-" + std::to_string(getpid()) + "-" + name);
}

std::vector<std::uint8_t> quadrants()
{
    // red, green / blue, half-transparent white
    return { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128 };
}

} // namespace

TEST(Image, FromRgbaNeedsAFullBuffer)
{
    struct Case {
        int width, height;
        std::size_t bytes;
        bool valid;
    };
    // 2 × 2 pixels at four bytes each need 16 bytes, so 15 is one short. The last two cases have
    // bytes to spare: only their dimensions can reject them.
    const Case cases[] = {
        { 2, 2, 15, false },
        { 2, 2, 16, true },
        { 2, 2, 20, true }, // spare bytes are ignored
        { 0, 2, 64, false },
        { 2, -1, 64, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " from " << c.bytes);
        Image image = Image::fromRgba(std::vector<std::uint8_t>(c.bytes, 0x7f), c.width, c.height);
        EXPECT_EQ(image.isValid(), c.valid);
        EXPECT_EQ(image.width(), c.valid ? c.width : 0);
    }
}

TEST(Image, DrawsScaledIntoARectangle)
{
    Image image = Image::fromRgba(quadrants(), 2, 2);
    Bitmap bitmap = Bitmap::allocate(6, 6);
    Canvas canvas(bitmap);
    // The 4 × 4 target gives each source pixel a 2 × 2 block, split at x = 3 and y = 3. Nearest
    // sampling mixes no neighbours, so the opaque colours can be compared exactly.
    canvas.drawImageRect(image, { 1, 1, 5, 5 }, Sampling::Nearest);
    EXPECT_EQ(bitmap.pixel(1, 1), 0xffff0000u);
    EXPECT_EQ(bitmap.pixel(4, 2), 0xff00ff00u);
    EXPECT_EQ(bitmap.pixel(2, 4), 0xff0000ffu);
    EXPECT_NEAR(alphaOf(bitmap.pixel(4, 4)), 128, 1);
    EXPECT_EQ(redOf(bitmap.pixel(4, 4)), 255);
    EXPECT_EQ(bitmap.pixel(0, 0), 0u); // nothing outside the rectangle
    EXPECT_EQ(bitmap.pixel(5, 5), 0u);
}

TEST(Image, TintedDrawKeepsTheImageAlpha)
{
    Image image = Image::fromRgba(quadrants(), 2, 2);
    Bitmap bitmap = Bitmap::allocate(2, 2);
    Canvas canvas(bitmap);
    Paint paint;
    paint.setTint(0xff336699);
    canvas.drawImage(image, 0, 0, &paint);
    EXPECT_EQ(bitmap.pixel(0, 0), 0xff336699u);
    EXPECT_NEAR(alphaOf(bitmap.pixel(1, 1)), 128, 1);
    EXPECT_NEAR(blueOf(bitmap.pixel(1, 1)), 0x99, 2);
}

TEST(Image, PngRoundTripAndBrokenFiles)
{
    Bitmap source = Bitmap::allocate(3, 2);
    // Covers columns 0 and 1 of 3, so the row compared below holds both half-transparent and empty
    // pixels.
    Canvas(source).drawRect({ 0, 0, 2, 2 }, Paint(0x80ff0000));
    auto png = tempFile("round.png");
    ASSERT_TRUE(source.writePng(png.string()));

    Image image = Image::fromEncodedFile(png.string());
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.height(), 2);
    Bitmap copy = Bitmap::allocate(3, 2);
    Canvas(copy).drawImage(image, 0, 0);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(copy.pixel(x, 1), source.pixel(x, 1)) << x;

    auto junk = tempFile("junk.png");
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read.
    std::ofstream(junk) << "not an image";
    EXPECT_FALSE(Image::fromEncodedFile(junk.string()).isValid());
    EXPECT_FALSE(Image::fromEncodedFile(tempFile("missing.png").string()).isValid());
    EXPECT_FALSE(Image::fromEncodedData("x", 1).isValid());
    std::filesystem::remove(png);
    std::filesystem::remove(junk);

    // An empty image draws nothing and does not fail.
    Canvas(copy).drawImageRect(Image(), { 0, 0, 3, 2 });
}

TEST(Image, SnapshotDoesNotFollowLaterDrawing)
{
    Bitmap bitmap = Bitmap::allocate(2, 2);
    // Taken while the bitmap is still blank: had it shared the pixels, the black drawn next would
    // show up in `check`.
    Image before = bitmap.snapshot();
    Canvas(bitmap).drawRect({ 0, 0, 2, 2 }, Paint(0xff000000));
    Bitmap check = Bitmap::allocate(2, 2);
    Canvas(check).drawImage(before, 0, 0);
    EXPECT_EQ(check.pixel(0, 0), 0u);
}
