/*
 * Tests how images are made from SVG files, SVG text and raw RGBA bytes, and how they are drawn.
 * SVG sources are built as strings and, where a file is needed, written to the temporary directory
 * by a fixture that deletes them after each test. Drawing is checked by painting into a bitmap and
 * reading pixels back as 0xAARRGGBB. One test makes images on several threads and compares them
 * with one made alone.
 */
#include "glimra/common/geometry.h"
#include "glimra/gfx/canvas.h"
#include "glimra/ui/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace glimra;
using ui::Image;

namespace {

class SvgFiles : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A name written twice is listed twice; removing a path that is already gone only returns
        // false, so repeats do no harm.
        for (const auto& path : m_files)
            std::filesystem::remove(path);
    }

    std::string write(const std::string& name, const std::string& text)
    {
        // The process id keeps test processes running at the same time from overwriting each
        // other's files.
        auto path = std::filesystem::temp_directory_path() / ("vantor-svg-" + std::to_string(getpid()) + "-" + name);
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(path) << text;
        m_files.push_back(path);
        return path.string();
    }

private:
    std::vector<std::filesystem::path> m_files;
};

std::string svg(const std::string& rootAttributes)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes
        + "><rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#ff0000\"/></svg>";
}

} // namespace

TEST_F(SvgFiles, IntrinsicSizeRules)
{
    struct Case {
        const char* name;
        std::string attributes;
        int width, height; // 0 × 0: an empty image
    };
    // At 90 units an inch, 0.5in gives 45. Fractions are truncated, not rounded: 23.7 becomes 23.
    const Case cases[] = {
        { "width and height", "width=\"24\" height=\"24\"", 24, 24 },
        { "view box only", "viewBox=\"0 0 16 16\"", 16, 16 },
        { "one inch at 90 dpi", "width=\"1in\" height=\"0.5in\"", 90, 45 },
        { "fractions are cut off", "width=\"23.7\" height=\"10.2\"", 23, 10 },
        { "percentages fall back to the view box", "width=\"50%\" height=\"50%\" viewBox=\"0 0 12 8\"", 12, 8 },
        { "nothing usable", "", 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = svg(c.attributes);
        Image fromFile = Image::fromSvgFile(write("icon.svg", text));
        Image fromData = Image::fromSvgDataIntrinsic(text.data(), text.size());
        EXPECT_EQ(fromFile.isValid(), c.width > 0);
        EXPECT_EQ(fromFile.width(), c.width);
        EXPECT_EQ(fromFile.height(), c.height);
        EXPECT_EQ(fromData.width(), c.width);
    }
}

TEST_F(SvgFiles, RendersAtTheRequestedSize)
{
    std::string path = write("sized.svg", svg("viewBox=\"0 0 16 16\""));
    Image image = Image::fromSvgFileSized(path, 32, 32);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.width(), 32);
    gfx::Bitmap bitmap = gfx::Bitmap::allocate(40, 40);
    gfx::Canvas canvas(bitmap);
    // The target spans 4 to 36 on both axes, exactly the image's 32 pixels, so (20, 20) is red
    // while 2 and 37 fall outside and stay transparent.
    image.draw(&canvas, ui::Rect { 4, 4, 36, 36 });
    EXPECT_EQ(bitmap.pixel(20, 20), 0xffff0000u);
    EXPECT_EQ(bitmap.pixel(2, 2), 0u);
    EXPECT_EQ(bitmap.pixel(37, 37), 0u);
}

TEST_F(SvgFiles, FailuresGiveEmptyImages)
{
    std::string text = svg("viewBox=\"0 0 16 16\"");
    EXPECT_FALSE(Image::fromSvgFileSized(write("ok.svg", text), 0, 16).isValid());
    EXPECT_FALSE(Image::fromSvgFileSized("/nonexistent/icon.svg", 16, 16).isValid());
    EXPECT_FALSE(Image::fromSvgFile(write("broken.svg", "<svg><rect")).isValid());
    EXPECT_FALSE(Image::fromSvgData("not svg", 7, 16, 16).isValid());
    EXPECT_FALSE(Image::fromSvgData(nullptr, 0, 16, 16).isValid());
    EXPECT_TRUE(Image::fromSvgData(text.data(), text.size(), 8, 8).isValid());
}

// Icons are made on workers, several at a time: each comes out as if made alone.
TEST(UiImage, SvgDocumentsMadeOnSeveralThreadsAtOnceComeOutWhole)
{
    // The first path has neither stroke nor fill and must leave no ink.
    const std::string icon = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" "
                             "fill=\"none\" stroke=\"#336699\" stroke-width=\"2\" stroke-linecap=\"round\" "
                             "class=\"icon icon-tabler\"><path stroke=\"none\" d=\"M0 0h24v24H0z\" fill=\"none\"/>"
                             "<path d=\"M3 12a9 9 0 1 0 18 0a9 9 0 0 0 -18 0\"/><path d=\"M11 12h1v4h1\"/></svg>";
    auto pixelsOf = [](const Image& image) {
        gfx::Bitmap bitmap = gfx::Bitmap::allocate(48, 48);
        gfx::Canvas canvas(bitmap);
        image.draw(&canvas, ui::Rect { 0, 0, 48, 48 });
        std::vector<std::uint32_t> pixels;
        // Row by row, so pixel (x, y) is at index y * 48 + x.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                pixels.push_back(bitmap.pixel(x, y));
        return pixels;
    };
    // The circle's left edge is at (3, 12) in a 24-unit box; drawn at 48 pixels it doubles to (6,
    // 24). This guards against comparing blank pictures with each other.
    const std::vector<std::uint32_t> alone = pixelsOf(Image::fromSvgData(icon.data(), icon.size(), 48, 48));
    ASSERT_EQ(alone[24 * 48 + 6], 0xff336699u) << "the circle's left edge";

    constexpr int threadCount = 4, iconsEach = 8;
    // Sized before the threads start and not resized while they run: each worker appends to its
    // own inner vector, so no lock is needed.
    std::vector<std::vector<Image>> made(threadCount);
    {
        // A jthread joins when destroyed, so the end of this block waits for all the workers
        // before their images are read.
        std::vector<std::jthread> threads;
        for (auto& images : made)
            threads.emplace_back([&] {
                for (int i = 0; i < iconsEach; ++i) {
                    std::string text = icon; // each its own document, as each icon file is
                    images.push_back(Image::fromSvgData(text.data(), text.size(), 48, 48));
                }
            });
    }
    for (const auto& images : made)
        for (const auto& image : images)
            EXPECT_EQ(pixelsOf(image), alone);
}

TEST(UiImage, DrawingNothingDoesNotFail)
{
    Image empty;
    gfx::Bitmap bitmap = gfx::Bitmap::allocate(4, 4);
    gfx::Canvas canvas(bitmap);
    empty.draw(&canvas, { 0, 0, 4, 4 });
    // A valid image with a null canvas must simply return.
    Image::fromRgba(std::vector<std::uint8_t>(16, 255), 2, 2).draw(nullptr, { 0, 0, 4, 4 });
    EXPECT_EQ(bitmap.pixel(1, 1), 0u);
    // A 2 × 2 RGBA image needs 2 * 2 * 4 = 16 bytes; 15 is one short.
    EXPECT_FALSE(Image::fromRgba(std::vector<std::uint8_t>(15, 255), 2, 2).isValid());
}

TEST(UiImage, StretchesWithoutKeepingTheAspectRatio)
{
    Image image = Image::fromRgba({ 0, 0, 255, 255, 0, 255, 0, 255 }, 2, 1); // blue, green
    gfx::Bitmap bitmap = gfx::Bitmap::allocate(10, 10);
    gfx::Canvas canvas(bitmap);
    image.draw(&canvas, { 0, 0, 10, 10 });
    // Each source pixel covers five columns. Kept at 2:1 the picture would be only five rows high
    // and could not reach both row 9 and row 0.
    EXPECT_EQ(bitmap.pixel(1, 9), 0xff0000ffu);
    EXPECT_EQ(bitmap.pixel(8, 0), 0xff00ff00u);
}
