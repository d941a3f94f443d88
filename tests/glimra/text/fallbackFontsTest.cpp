// Fallback faces on the machine's own fontconfig, as the client runs: the
// fallback fonts the client installs (scripts/packages.txt) draw every
// script the UI and monospace faces lack, and emoji in colour.

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/fontManager.h"
#include "glimra/gfx/utf8.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/textLayout.h"
#include "tests/glimra/gfx/privateFonts.h"
#include "tests/glimra/text/systemFontsTest.h"
#include "tests/support/scopedEnvironment.h"

#include <gtest/gtest.h>

using namespace glimra;
using vantor::test::assetPath;

namespace {

class FallbackFonts : public SystemFontsTest {
protected:
    /** The glyph drawn alone at 16 px, as RGBA bytes. */
    static std::vector<std::uint8_t> picture(const gfx::Typeface& face, gfx::GlyphId glyph)
    {
        gfx::TextBlobBuilder builder;
        auto run = builder.allocRunPosH(gfx::ScaledFont(face, 16), 1, 0);
        run.glyphs[0] = glyph;
        run.xs[0] = 0;
        gfx::Bitmap bitmap = gfx::Bitmap::allocate(32, 32);
        gfx::Canvas(bitmap).drawTextBlob(builder.make(), 6, 22, gfx::Paint(0xff000000));
        return bitmap.readRgba();
    }
};

} // namespace

TEST_F(FallbackFonts, EveryScriptAndEmojiGetARealGlyph)
{
    struct Case {
        const char* script;
        const char* text;
    };
    const Case cases[] = {
        { "Latin", "Größe façade" },
        { "Cyrillic", "Привет мир" },
        { "Greek", "Καλημέρα" },
        { "Chinese", "提交历史记录" },
        { "Japanese", "ひらがなカタカナ漢字" },
        { "Korean", "저장소 기록" },
        { "Arabic", "مرحبا" },
        { "Hebrew", "שלום" },
        { "Devanagari", "नमस्ते" },
        { "Thai", "สวัสดี" },
        { "emoji", "\xF0\x9F\x98\x80\xF0\x9F\x9A\x80\xE2\x9C\x85" }, // U+1F600 U+1F680 U+2705
        { "symbols", "\xE2\x86\x92\xE2\x9C\x93\xE2\x80\xA6" },           // → ✓ …
    };
    const std::vector<std::uint8_t> notdef = picture(inter, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ui::ShapedText shaped = ui::layoutText(c.text, ui::Font("Inter", 400, 0, 13), fonts);
        ASSERT_TRUE(shaped.blob);
        for (const auto& run : shaped.blob.runs()) {
            for (gfx::GlyphId glyph : run.glyphs) {
                EXPECT_NE(glyph, 0) << run.font.typeface().familyName();
                // The box of the UI face is not what shows.
                EXPECT_NE(picture(run.font.typeface(), glyph), notdef) << run.font.typeface().familyName();
            }
        }
    }
}

TEST_F(FallbackFonts, EmojiPaintInColourBesideText)
{
    // "ok 😀" in black: the emoji keeps its yellow; the letters stay black.
    ui::ShapedText shaped = ui::layoutText("ok \xF0\x9F\x98\x80", ui::Font("Inter", 400, 0, 16), fonts);
    auto runs = shaped.blob.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].font.typeface(), inter);
    EXPECT_NE(runs[1].font.typeface(), inter);
    float emojiLeft = runs[1].xs[0];
    EXPECT_GT(shaped.width - emojiLeft, 12); // the emoji has a real advance

    gfx::Bitmap bitmap = gfx::Bitmap::allocate(int(shaped.width) + 8, 30);
    gfx::Canvas(bitmap).drawTextBlob(shaped.blob, 4, 22, gfx::Paint(0xff000000));
    int colourLeftOfEmoji = 0, yellow = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            gfx::Color p = bitmap.pixel(x, y);
            bool coloured = gfx::alphaOf(p) > 0 && (gfx::redOf(p) > 60 || gfx::greenOf(p) > 60);
            if (x < 4 + int(emojiLeft) - 1)
                colourLeftOfEmoji += coloured;
            else if (gfx::alphaOf(p) > 200 && gfx::redOf(p) > 200 && gfx::greenOf(p) > 150 && gfx::blueOf(p) < 120)
                ++yellow;
        }
    }
    EXPECT_EQ(colourLeftOfEmoji, 0);
    EXPECT_GT(yellow, 30);
}
