// The fallback families' faces opened by a worker before the first text
// that needs them, so that the frame showing Chinese opens none.

#include "glimra/ui/fallbackFaceWarmup.h"
#include "glimra/ui/fallbackText.h"
#include "glimra/ui/font.h"
#include "glimra/ui/textLayoutCache.h"
#include "glimra/ui/textResources.h"
#include "tests/glimra/text/fontFixture.h"

#include <algorithm>
#include <optional>
#include <thread>

using namespace glimra;

namespace {

// With the CJK fonts the client installs.
class FallbackFaceWarmupTest : private vantor::test::SystemCjkFonts, public vantor::test::FontFixture {
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        resources.emplace(fonts, cache);
    }

    /** The typefaces of the runs of `text` laid out in Inter at `weight`. */
    std::vector<gfx::Typeface> runFaces(const char* text, int weight)
    {
        const ui::ShapedText shaped = ui::layoutWithFallback(text, ui::Font("Inter", weight, 0, 13).toScaledFont(&fonts));
        std::vector<gfx::Typeface> faces;
        for (const auto& run : shaped.blob.runs())
            faces.push_back(run.font.typeface());
        return faces;
    }

    ui::TextLayoutCache cache { 64, fonts };
    std::optional<ui::TextResources> resources;
};

constexpr gfx::FontStyle regularStyle { 400, 5, 0 };
constexpr gfx::FontStyle boldStyle { 700, 5, 0 };
constexpr const char* chinese = "初始提交: 添加文件";

} // namespace

TEST_F(FallbackFaceWarmupTest, FacesOpenedOnAnotherThreadServeTheFirstChineseTextWithoutAskingTheManager)
{
    ui::FallbackFaceWarmup warmup(fonts, { regularStyle, boldStyle });
    // JetBrains Mono is registered in the regular and bold styles: only the emoji and CJK faces are left.
    EXPECT_EQ(warmup.size(), 4u);
    std::thread([&] {
        for (std::size_t face = 0; face < warmup.size(); ++face)
            warmup.open(face);
    }).join();
    warmup.adoptInto(fonts);

    manager->familyQueries.clear();
    manager->characterQueries.clear();
    for (const gfx::FontStyle& style : { regularStyle, boldStyle }) {
        SCOPED_TRACE(style.weight);
        const std::vector<gfx::Typeface> faces = runFaces(chinese, style.weight);
        ASSERT_EQ(faces.size(), 3u);
        EXPECT_EQ(faces[0], faces[2]);
        EXPECT_EQ(faces[0].familyName(), "Noto Sans CJK SC");
        EXPECT_EQ(faces[0].style().weight, style.weight);
    }
    // Inter is registered in the regular style only: its bold is looked up.
    EXPECT_EQ(manager->familyQueries, std::vector<std::string> { "Inter" });
    EXPECT_TRUE(manager->characterQueries.empty());

    // Nothing is left to open once the collection knows every face.
    EXPECT_EQ(ui::FallbackFaceWarmup(fonts, { regularStyle, boldStyle }).size(), 0u);
}

TEST_F(FallbackFaceWarmupTest, TheFacesAreTheOnesTheCollectionFindsItself)
{
    ui::FallbackFaceWarmup warmup(fonts, { regularStyle });
    for (std::size_t face = 0; face < warmup.size(); ++face)
        warmup.open(face);
    // The collection looks the CJK face up itself before the warm-up is adopted.
    const std::vector<gfx::Typeface> found = runFaces(chinese, 400);
    warmup.adoptInto(fonts);
    EXPECT_EQ(runFaces(chinese, 400), found);
}

TEST_F(FallbackFaceWarmupTest, ACollectionOnAnotherManagerTakesNothing)
{
    ui::FallbackFaceWarmup warmup(fonts, { regularStyle });
    for (std::size_t face = 0; face < warmup.size(); ++face)
        warmup.open(face);
    auto other = std::make_shared<vantor::test::CountingFontManager>(std::make_shared<gfx::FontconfigFontManager>());
    fonts.setFontManager(other);
    warmup.adoptInto(fonts);
    EXPECT_FALSE(fonts.knowsTypeface("Noto Sans CJK SC", regularStyle));
}

// Workers and the UI thread may ask for the same face at once: it is opened
// once, and each gets that one typeface.
TEST(FontconfigFontManagerThreads, AFaceAskedForOnSeveralThreadsAtOnceIsOneTypeface)
{
    vantor::test::SystemCjkFonts cjk;
    gfx::FontconfigFontManager manager;
    constexpr int threads = 4;
    std::vector<gfx::Typeface> found(threads);
    std::vector<std::thread> askers;
    for (int i = 0; i < threads; ++i)
        askers.emplace_back([&, i] { found[std::size_t(i)] = manager.matchFamilyStyle("Noto Sans CJK SC", boldStyle); });
    for (auto& asker : askers)
        asker.join();
    ASSERT_TRUE(found[0]);
    EXPECT_EQ(std::count(found.begin(), found.end(), found[0]), threads);
    EXPECT_EQ(manager.matchFamilyStyle("Noto Sans CJK SC", boldStyle), found[0]);
}
