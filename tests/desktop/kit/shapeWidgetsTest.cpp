/*
 * Checks the kit's small drawn widgets by reading single pixels from the painted window, and the
 * text width cache by its size. Most tests place a widget at a round position, paint a frame and
 * compare points on its edge, inside it and just outside it with the colours it was given.
 * Rectangles are left, top, right and bottom, with the last two exclusive, so a panel from 100 to
 * 200 has its last column at 199.
 */
#include "tests/desktop/kit/kitFixture.h"

#include "desktop/kit/iconWidget.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/svgIcons.h"
#include "glimra/ui/font.h"

#include <fmt/format.h>

using namespace vantor::desktop;
using vantor::test::hex;
using namespace glimra::ui;

namespace {

class ShapeWidgetsTest : public vantor::test::KitFixture {
protected:
    // The window's own colour, read near the lower right corner, which the widgets of these tests
    // do not reach.
    std::uint32_t background() { return pixelAt({ 790, 590 }); }
};

} // namespace

TEST_F(ShapeWidgetsTest, PanelDrawsTheEdgeLinesOfItsSides)
{
    struct Case {
        int sides;
        bool top, bottom, left, right;
    };
    // The sides are bit flags that can be combined; 15 sets all four.
    const Case cases[] = {
        { Panel::Top | Panel::Bottom, true, true, false, false },
        { 0, false, false, false, false },
        { Panel::Left | Panel::Right, false, false, true, true },
        { 15, true, true, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sides);
        auto* panel = place(std::make_unique<Panel>(0xFF202020, 0xFFFF0000, c.sides), { 100, 100, 200, 150 });
        const auto picture = frame();
        auto lineAt = [&](int x, int y) { return picture.pixel(x, y) == 0xFFFF0000u; };
        EXPECT_EQ(picture.pixel(150, 125), 0xFF202020u);
        EXPECT_EQ(lineAt(150, 100), c.top);
        EXPECT_EQ(lineAt(150, 149), c.bottom);
        EXPECT_EQ(lineAt(100, 125), c.left);
        EXPECT_EQ(lineAt(199, 125), c.right);
        EXPECT_EQ(picture.pixel(150, 101), 0xFF202020u) << "one pixel wide";
        // Removed so that the next case's missing lines are not judged against this one's picture.
        window.removeChild(panel);
    }
    // All four sides are asked for, but a border colour of 0 wins over them.
    place(std::make_unique<Panel>(0xFF202020, 0, 15), { 100, 100, 200, 150 });
    EXPECT_EQ(pixelAt({ 150, 100 }), 0xFF202020u) << "no border colour, no lines";
}

TEST_F(ShapeWidgetsTest, RoundPanelKeepsItsBorderInside)
{
    place(std::make_unique<RoundPanel>(0xFF202020, 0xFF00FF00, 6.0f, 2.0f), { 100, 100, 200, 160 });
    const auto picture = frame();
    // A width of 2 fills rows 100 and 101 and leaves row 102 to the background colour. The border
    // grows inwards, so row 99 stays untouched.
    EXPECT_EQ(hex(picture.pixel(150, 100)), "FF00FF00");
    EXPECT_EQ(hex(picture.pixel(150, 101)), "FF00FF00");
    EXPECT_EQ(hex(picture.pixel(150, 102)), "FF202020");
    EXPECT_EQ(picture.pixel(150, 99), background()) << "nothing outside the widget";
    EXPECT_EQ(picture.pixel(100, 100), background()) << "rounded corner";

    // Stands beside the first panel, which stays in the window, and keeps the border colour, so
    // only the width of 0 can remove the border.
    place(std::make_unique<RoundPanel>(0xFF202020, 0xFF00FF00, 6.0f, 0.0f), { 300, 100, 400, 160 });
    EXPECT_EQ(hex(pixelAt({ 350, 100 })), "FF202020") << "no width, no border";
}

TEST_F(ShapeWidgetsTest, DotsAndAvatarsHaveTheirDiameter)
{
    Dot dot(0xFF52C759, 8);
    EXPECT_EQ(dot.preferredSize(), Size(8, 8));
    EXPECT_EQ(dot.minimumSize(), Size(8, 8));
    EXPECT_EQ(dot.maximumSize(), Size(8, 8));

    place(std::make_unique<Avatar>("AL", 0xFF8B6CE0, 40), { 100, 100, 140, 140 });
    place(std::make_unique<Avatar>("", 0xFF8B6CE0, 40), { 200, 100, 240, 140 });
    const auto picture = frame();
    // 16 pixels left of the centre at (120, 120): inside the disc's radius of 20 but clear of the
    // initials.
    EXPECT_EQ(hex(picture.pixel(104, 120)), "FF8B6CE0") << "the disc";
    int white = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 140; ++x)
            white += picture.pixel(x, y) == 0xFFFFFFFF;
    EXPECT_GT(white, 20) << "white initials";
    // Checks only a radius of 16 around the centre (220, 120), because the blended pixels at the
    // disc's edge have other colours.
    for (int y = 104; y < 136; ++y)
        for (int x = 204; x < 236; ++x)
            if ((x - 220) * (x - 220) + (y - 120) * (y - 120) < 16 * 16) {
                ASSERT_EQ(hex(picture.pixel(x, y)), "FF8B6CE0") << "an empty text draws the disc only";
            }
}

TEST_F(ShapeWidgetsTest, TextWidthCacheEmptiesItselfPastItsLimit)
{
    const auto font = Font("", 700, 0, 16.8f).toScaledFont();
    const float width = measureTextCached(font, "AL");
    EXPECT_GT(width, 10);
    // The second call is answered from the cache and must give exactly the same width.
    EXPECT_EQ(measureTextCached(font, "AL"), width);
    const std::size_t before = measureTextCacheSize();
    // Stops on the size and not on a count, because the cache is shared in the process and may
    // already hold entries. The growing number makes each text a new key.
    for (int i = 0; measureTextCacheSize() < 4096; ++i)
        measureTextCached(font, "t" + std::to_string(i));
    EXPECT_EQ(measureTextCacheSize(), 4096u);
    // The cache may hold 4096 entries. The next new text does not push out a single old one but
    // empties it first, which leaves size 1.
    measureTextCached(font, "one more");
    EXPECT_EQ(measureTextCacheSize(), 1u) << "emptied, then the new entry";
    // "AL" went with the rest, so this measures it afresh and has to arrive at the same width.
    EXPECT_EQ(measureTextCached(font, "AL"), width);
    (void)before;
}

TEST_F(ShapeWidgetsTest, SvgWidgetDrawsASilhouetteInItsTint)
{
    const auto logo = vantor::test::assetsDir() / "vantor-logo.svg";
    // Rendered about five times larger than the 82 by 64 at which the widget draws it, so the
    // widget scales it down.
    const Image image = Image::fromSvgFileSized(logo.string(), 420, 326);
    ASSERT_TRUE(image.isValid());
    auto* widget = place(std::make_unique<SvgWidget>(image, Size { 82, 64 }, 0xFF4D9DE0), { 100, 100, 182, 164 });
    EXPECT_EQ(widget->preferredSize(), Size(82, 64));
    // The big node at the bottom of the V.
    EXPECT_EQ(hex(pixelAt({ 141, 151 })), "FF4D9DE0");
    // The same colour with alpha 0, placed 200 pixels to the right, so x = 341 is the same spot of
    // the logo as x = 141.
    place(std::make_unique<SvgWidget>(image, Size { 82, 64 }, 0x004D9DE0), { 300, 100, 382, 164 });
    EXPECT_EQ(pixelAt({ 341, 151 }), background()) << "a transparent tint shows nothing";
    place(std::make_unique<IconWidget>(Image(), 16), { 400, 100, 416, 116 });
    EXPECT_EQ(pixelAt({ 408, 108 }), background()) << "an empty icon paints nothing";
}
