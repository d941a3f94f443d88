#include "glimra/ui/textLayout.h"

#include "glimra/gfx/utf8.h"
#include "glimra/ui/font.h"
#include "glimra/ui/fontCollection.h"

namespace glimra::ui {

std::vector<FontRun> splitFontRuns(std::string_view text, const gfx::Typeface& requested,
    const gfx::FontStyle& style, FontCollection& fonts)
{
    std::vector<FontRun> runs;
    const char* pos = text.data();
    const char* end = pos + text.size();
    while (pos < end) {
        char32_t c = gfx::decodeUtf8(pos, end);
        if (c == 0)
            break;
        gfx::Typeface typeface = fonts.fallbackTypeface(requested, style, c);
        if (runs.empty() || !(runs.back().typeface == typeface))
            runs.push_back({ std::move(typeface), {} });
        runs.back().codePoints.push_back(c);
    }
    return runs;
}

ShapedText shapeText(std::string_view text, const gfx::ScaledFont& font, const gfx::FontStyle& style,
    FontCollection& fonts)
{
    std::vector<FontRun> runs = splitFontRuns(text, font.typeface(), style, fonts);
    gfx::TextBlobBuilder builder;
    float x = 0;
    for (const FontRun& run : runs) {
        gfx::ScaledFont runFont = font;
        runFont.setTypeface(run.typeface);
        auto buffer = builder.allocRunPosH(runFont, run.codePoints.size(), 0);
        runFont.unicharsToGlyphs(run.codePoints, buffer.glyphs);
        runFont.glyphWidths(buffer.glyphs, buffer.xs); // advances first, turned into positions below
        for (float& position : buffer.xs) {
            float advance = position;
            position = x;
            x += advance;
        }
    }
    return { builder.make(), x };
}

ShapedText layoutText(std::string_view text, const Font& font, FontCollection& fonts)
{
    return shapeText(text, font.toScaledFont(&fonts), font.fontStyle(), fonts);
}

} // namespace glimra::ui
