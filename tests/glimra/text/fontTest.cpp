/*
 * Checks a font description as a plain value, then its conversion into a drawable scaled font,
 * then the collection's table of numbered roles. The value and role tests load no faces, while the
 * conversion tests run on the shared fixture and compare results with the faces it loaded.
 */
#include "glimra/gfx/canvas.h"
#include "glimra/ui/font.h"
#include "tests/glimra/text/fontFixture.h"

#include <cmath>

using namespace glimra;
using ui::Font;

TEST(Font, DefaultsAndEquality)
{
    EXPECT_EQ(Font(), Font("", 400, 0, 13.0f, 5));
    Font base("Inter", 400, 0, 13.0f);
    Font copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_NE(Font("Inter", 400, 0, 13.5f), base);
    EXPECT_NE(Font("Inter", 400, 1, 13.0f), base);
    EXPECT_NE(Font("inter", 400, 0, 13.0f), base);
    // Sizes compare as floating-point numbers, not as bits: the two zeros are equal though their
    // bits differ, and NaN differs even from itself.
    EXPECT_EQ(Font("Inter", 400, 0, -0.0f), Font("Inter", 400, 0, 0.0f));
    EXPECT_NE(Font("Inter", 400, 0, NAN), Font("Inter", 400, 0, NAN));
}

TEST(Font, StyleIsPinnedToValidRanges)
{
    struct Case {
        int weight, width, slant;
        gfx::FontStyle expected;
    };
    // Weight is held to 0 to 1000, width to 1 to 9 and slant to 0 to 2. In the first row 1200
    // becomes 1000, width 0 becomes 1 and slant 7 becomes 2.
    const Case cases[] = {
        { 1200, 0, 7, { 1000, 1, 2 } },
        { -5, 5, 0, { 0, 5, 0 } },
        { 400, 12, -1, { 400, 9, 2 } }, // the slant's low byte as unsigned: 255
        { 700, 3, 1, { 700, 3, 1 } },
        { 500, 5, 258, { 500, 5, 2 } }, // 258's low byte is 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.weight << "/" << c.width << "/" << c.slant);
        Font font("", c.weight, c.slant, 13, c.width);
        EXPECT_EQ(font.fontStyle(), c.expected);
        EXPECT_EQ(font.weight, c.weight); // the font itself keeps what it was given
    }
    // A style lists weight, width, slant, but the other constructor takes weight, slant, size,
    // width; the distinct values 700, 3 and 1 would expose a swap.
    Font fromStyle("Inter", gfx::FontStyle { 700, 3, 1 }, 12);
    EXPECT_EQ(fromStyle.weight, 700);
    EXPECT_EQ(fromStyle.width, 3);
    EXPECT_EQ(fromStyle.slant, 1);
}

using FontConversion = vantor::test::FontFixture;

TEST_F(FontConversion, EmptyFamilyUsesTheUiFamily)
{
    gfx::ScaledFont scaled = Font("", 400, 0, 15).toScaledFont(&fonts);
    EXPECT_EQ(scaled.typeface(), inter);
    EXPECT_EQ(scaled.size(), 15);
    EXPECT_EQ(scaled.edging(), gfx::FontEdging::AntiAlias);
    EXPECT_TRUE(scaled.isSubpixel());
    EXPECT_EQ(Font("JetBrainsMono", 400, 0, 12).toScaledFont(&fonts).typeface(), mono);
    // An empty family is resolved at conversion, so changing the UI family changes what the next
    // default font gets.
    fonts.setUiFamily("JetBrainsMono");
    EXPECT_EQ(Font().toScaledFont(&fonts).typeface(), mono);
}

TEST_F(FontConversion, UnknownFamilyDrawsWithTheDefaultFace)
{
    gfx::ScaledFont scaled = Font("Nowhere Sans", 400, 0, 16).toScaledFont(&fonts);
    ASSERT_TRUE(scaled.typeface());
    EXPECT_GT(scaled.measureText("Visible"), 20);
    gfx::Bitmap bitmap = gfx::Bitmap::allocate(80, 24);
    gfx::Canvas(bitmap).drawText("Visible", 2, 18, scaled, gfx::Paint(0xff000000));
    // Counts columns with ink on row 14, four pixels above the baseline at 18. A face that
    // measured the text but drew nothing would pass the width check and fail here.
    int inked = 0;
    for (int x = 0; x < 80; ++x)
        inked += gfx::alphaOf(bitmap.pixel(x, 14)) > 0;
    EXPECT_GT(inked, 5);
}

TEST_F(FontConversion, WithoutACollectionTheDefaultFaceIsUsed)
{
    gfx::ScaledFont scaled = Font("Inter", 700, 0, 13).toScaledFont(nullptr);
    EXPECT_TRUE(scaled.typeface());
    EXPECT_GT(scaled.measureText("abc"), 0);
}

TEST(FontCollectionRoles, RoleTableAndMissingRoles)
{
    // No manager is set, so the role table has to answer without one, and the last check gets an
    // empty typeface instead of a failure.
    ui::FontCollection fonts;
    struct Case {
        int role;
        Font expected;
    };
    const Case cases[] = {
        { 0, { "", 400, 0, 13 } }, { 1, { "", 600, 0, 13 } }, { 2, { "", 400, 0, 12 } },
        { 3, { "", 700, 0, 12 } }, { 4, { "", 600, 0, 14 } }, { 5, { "", 700, 0, 16 } },
        { 6, { "", 700, 0, 20 } }, { 7, { fonts.monospaceFamily(), 400, 0, 12 } },
        { 8, Font() }, // no such role: the default font
    };
    for (const auto& c : cases)
        EXPECT_EQ(fonts.font(c.role), c.expected) << "role " << c.role;
    // Role 8 gave the default font just above; setting it shows that roles beyond the built-in
    // ones can be added.
    fonts.setFont(8, Font("Inter", 500, 0, 11));
    EXPECT_EQ(fonts.font(8).weight, 500);
    EXPECT_FALSE(fonts.matchTypeface("Inter", {})); // no font manager yet
}
