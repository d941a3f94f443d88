#include "glimra/gfx/canvas.h"
#include "glimra/ui/textLayoutCache.h"
#include "tests/glimra/text/fontFixture.h"

using namespace glimra;
using ui::Font;

using TextLayoutCacheTest = vantor::test::FontFixture;

TEST_F(TextLayoutCacheTest, RepeatedRequestIsServedFromTheCache)
{
    ui::TextLayoutCache cache(2048, fonts);
    Font font("Inter", 400, 0, 13);
    ui::ShapedText first = cache.blobWithWidth("Fetch", font);
    ASSERT_TRUE(first.blob);
    EXPECT_EQ(cache.blob(std::string("Fetch"), font).impl(), first.blob.impl()); // the same blob, not laid out again
    EXPECT_FLOAT_EQ(cache.blobWithWidth("Fetch", font).width, first.width);
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(TextLayoutCacheTest, EveryFontFieldAndTheUnresolvedFamilyMakeSeparateEntries)
{
    ui::TextLayoutCache cache(2048, fonts);
    const Font variants[] = {
        { "Inter", 400, 0, 13 },
        { "Inter", 400, 0, 13.5f },
        { "", 400, 0, 13 }, // resolves to "Inter" but is its own key
        { "Inter", 700, 0, 13 },
        { "Inter", 400, 1, 13 },
        { "Inter", 400, 0, 13, 6 },
    };
    for (const auto& font : variants)
        cache.blob("Push", font);
    EXPECT_EQ(cache.size(), std::size(variants));
    cache.blob("Push", { "Inter", 400, 0, -0.0f });
    cache.blob("Push", { "Inter", 400, 0, 0.0f }); // equal to -0.0
    EXPECT_EQ(cache.size(), std::size(variants) + 1);
}

TEST_F(TextLayoutCacheTest, LeastRecentlyUsedEntryIsEvicted)
{
    ui::TextLayoutCache cache(2048, fonts);
    Font font("Inter", 400, 0, 12);
    auto blobOf = [&](int i) { return cache.blob("row " + std::to_string(i), font); };
    // Holding the blobs keeps their addresses from being reused by new layouts.
    gfx::TextBlob first = blobOf(0);
    gfx::TextBlob second = blobOf(1);
    for (int i = 2; i < 2048; ++i)
        blobOf(i);
    EXPECT_EQ(cache.size(), 2048u);
    EXPECT_EQ(blobOf(0).impl(), first.impl()); // touched: now the most recent
    blobOf(2048); // the 2049th text evicts the oldest, which is now "row 1"
    EXPECT_EQ(cache.size(), 2048u);
    EXPECT_EQ(blobOf(0).impl(), first.impl());
    EXPECT_NE(blobOf(1).impl(), second.impl()); // laid out again
}

TEST_F(TextLayoutCacheTest, EmptyTextHasNoBlobButCountsAsAnEntry)
{
    ui::TextLayoutCache cache(2048, fonts);
    ui::ShapedText shaped = cache.blobWithWidth("", Font());
    EXPECT_FALSE(shaped.blob);
    EXPECT_EQ(shaped.width, 0);
    EXPECT_FALSE(cache.blob("", Font()));
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(TextLayoutCacheTest, HandedOutBlobOutlivesItsEntry)
{
    ui::TextLayoutCache cache(1, fonts);
    gfx::TextBlob kept = cache.blob("Stash", Font("Inter", 400, 0, 18));
    cache.blob("Rebase", Font());
    EXPECT_EQ(cache.size(), 1u);
    gfx::Bitmap bitmap = gfx::Bitmap::allocate(80, 30);
    gfx::Canvas(bitmap).drawTextBlob(kept, 2, 22, gfx::Paint(0xff000000));
    int inked = 0;
    for (auto byte : bitmap.readRgba())
        inked += byte != 0;
    EXPECT_GT(inked, 50);
}

// A text fitted to a place is cut once and remembered with its layout; asked
// for another place, or to keep another tail, it is cut again.
TEST_F(TextLayoutCacheTest, AFittedTextIsCutOnceForEachPlace)
{
    ui::TextLayoutCache cache(2048, fonts);
    const Font font("Inter", 400, 0, 13);
    int cuts = 0;
    const auto cutTo = [&](std::string made) {
        return [&cuts, made] {
            ++cuts;
            return made;
        };
    };
    EXPECT_EQ(cache.fittedText("origin/feature", font, 60, 0, cutTo("origin/fe…")), "origin/fe…");
    EXPECT_EQ(cache.fittedText("origin/feature", font, 60, 0, cutTo("anything")), "origin/fe…");
    EXPECT_EQ(cuts, 1);
    EXPECT_EQ(cache.fittedText("origin/feature", font, 50, 0, cutTo("origin/f…")), "origin/f…");
    EXPECT_EQ(cache.fittedText("origin/feature", font, 50, 4, cutTo("or…ture")), "or…ture");
    EXPECT_EQ(cache.fittedText("origin/feature", Font("Inter", 700, 0, 13), 50, 4, cutTo("o…ture")), "o…ture");
    EXPECT_EQ(cuts, 4);
}
