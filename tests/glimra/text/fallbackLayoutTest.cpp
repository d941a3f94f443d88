// Text laid out for painters that keep a converted font and caches of their
// own (the history's cells, a diff's lines): the fallback `drawText` has, at
// the cost of a layout in one face when the face has every character.

#include "glimra/gfx/textBlob.h"
#include "glimra/ui/font.h"
#include "glimra/ui/textLayout.h"
#include "glimra/ui/textLayoutCache.h"
#include "glimra/ui/fallbackText.h"
#include "glimra/ui/textResources.h"
#include "tests/glimra/text/fontFixture.h"

#include <optional>

using namespace glimra;

namespace {

class FallbackLayout : public vantor::test::FontFixture {
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        resources.emplace(fonts, cache);
    }

    /** Whether the two layouts have the same runs: typefaces, glyphs and places. */
    static void expectSameRuns(const ui::ShapedText& a, const ui::ShapedText& b)
    {
        ASSERT_EQ(a.blob.runs().size(), b.blob.runs().size());
        for (std::size_t i = 0; i < a.blob.runs().size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i));
            const auto& x = a.blob.runs()[i];
            const auto& y = b.blob.runs()[i];
            EXPECT_EQ(x.font, y.font);
            EXPECT_EQ(x.glyphs, y.glyphs);
            EXPECT_EQ(x.xs, y.xs);
        }
        EXPECT_EQ(a.width, b.width);
    }

    ui::TextLayoutCache cache { 64, fonts };
    std::optional<ui::TextResources> resources;
};

} // namespace

TEST_F(FallbackLayout, TextTheFaceHasWholeIsLaidOutAsInThatFaceAloneWithoutAskingForFallbacks)
{
    const gfx::ScaledFont font(inter, 13);
    for (const char* text : { "Fix the parser (change 12)", "Gr\xC3\xB6\xC3\x9F" "e fa\xC3\xA7" "ade", "a" }) {
        SCOPED_TRACE(text);
        const ui::ShapedText shaped = ui::layoutWithFallback(text, font);
        expectSameRuns(shaped, { gfx::TextBlob::ofText(text, font), font.measureText(text) });
        EXPECT_EQ(ui::advanceWithFallback(text, font), shaped.width);
    }
    EXPECT_TRUE(manager->characterQueries.empty());
    EXPECT_TRUE(manager->familyQueries.empty());
}

TEST_F(FallbackLayout, CharactersTheFaceLacksComeFromTheFallbackDrawTextHas)
{
    using namespace std::string_literals;
    const ui::Font font("Inter", 400, 0, 14);
    for (const std::string text : { "A\u2500B"s, "\u2500\u2502 x \u2500"s, "\xC3"s, "ab\0cd"s, ""s }) {
        SCOPED_TRACE(text);
        const ui::ShapedText shaped = ui::layoutWithFallback(text, font.toScaledFont(&fonts));
        expectSameRuns(shaped, ui::layoutText(text, font, fonts));
        EXPECT_EQ(ui::advanceWithFallback(text, font.toScaledFont(&fonts)), shaped.width);
    }
    const ui::ShapedText boxes = ui::layoutWithFallback("A\u2500B", font.toScaledFont(&fonts));
    ASSERT_EQ(boxes.blob.runs().size(), 3u);
    EXPECT_EQ(boxes.blob.runs()[1].font.typeface(), mono);
}

TEST_F(FallbackLayout, WithoutResourcesTheFaceAloneLaysTheTextOut)
{
    resources.reset();
    const gfx::ScaledFont font(inter, 13);
    const ui::ShapedText shaped = ui::layoutWithFallback("A\u2500B", font);
    expectSameRuns(shaped, { gfx::TextBlob::ofText("A\u2500B", font), font.measureText("A\u2500B") });
    EXPECT_EQ(ui::advanceWithFallback("A\u2500B", font), shaped.width);
}

namespace {

// With the CJK fonts the client installs.
class ChineseFallbackLayout : private vantor::test::SystemCjkFonts, public FallbackLayout { };

} // namespace

// Chinese takes the CJK face in the weight of the face it stands in for: a
// bold subject is bold in Chinese too.
TEST_F(ChineseFallbackLayout, ChineseTakesTheCjkFaceInTheWeightOfTheFaceItStandsInFor)
{
    for (const int weight : { 400, 700 }) {
        SCOPED_TRACE(weight);
        const gfx::ScaledFont font = ui::Font("Inter", weight, 0, 13).toScaledFont(&fonts);
        const ui::ShapedText shaped = ui::layoutWithFallback("初始提交: 添加文件", font);
        const auto runs = shaped.blob.runs();
        ASSERT_EQ(runs.size(), 3u) << "Chinese, \": \", Chinese";
        EXPECT_EQ(runs[1].font.typeface(), font.typeface());
        for (const std::size_t chinese : { 0u, 2u }) {
            const gfx::Typeface& face = runs[chinese].font.typeface();
            EXPECT_EQ(face.familyName(), "Noto Sans CJK SC");
            EXPECT_EQ(face.style().weight, weight);
            EXPECT_EQ(std::ranges::count(runs[chinese].glyphs, gfx::GlyphId(0)), 0);
        }
        EXPECT_EQ(ui::advanceWithFallback("初始提交: 添加文件", font), shaped.width);
    }
}
