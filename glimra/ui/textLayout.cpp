#include "glimra/ui/textLayout.h"

#include "glimra/gfx/utf8.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/complexTextLayout.h"
#include "glimra/ui/font.h"
#include "glimra/ui/fontCollection.h"

#include <algorithm>
#include <array>

namespace glimra::ui {

namespace {

/**
 * `each(typeface, glyph)` for each code point of the text up to its first NUL:
 * the requested typeface and its glyph when it has one, which costs a table
 * lookup for most characters; else the collection's fallback and its glyph
 * (without a collection, the requested typeface's glyph 0).
 */
template<typename Each>
void forEachGlyph(std::string_view text, const gfx::Typeface& requested, const gfx::FontStyle& style,
    FontCollection* fonts, Each each)
{
    const char* pos = text.data();
    const char* end = pos + text.size();
    while (pos < end) {
        const char32_t c = gfx::decodeUtf8(pos, end);
        if (c == 0)
            break;
        if (const gfx::GlyphId glyph = requested.glyphForChar(c); glyph != 0 || !fonts) {
            each(requested, glyph);
            continue;
        }
        const gfx::Typeface fallback = fonts->fallbackTypeface(requested, style, c);
        each(fallback, fallback.glyphForChar(c));
    }
}

/** Where a run of one typeface starts among the text's glyphs. */
struct RunStart {
    gfx::Typeface typeface;
    std::size_t first = 0;
};

} // namespace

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
    if (needsComplexLayout(text))
        return layoutComplexText(text, font, style, &fonts, false).shaped;
    std::vector<gfx::GlyphId> glyphs;
    glyphs.reserve(text.size());
    std::vector<RunStart> runs;
    forEachGlyph(text, font.typeface(), style, &fonts, [&](const gfx::Typeface& typeface, gfx::GlyphId glyph) {
        if (runs.empty() || !(runs.back().typeface == typeface))
            runs.push_back({ typeface, glyphs.size() });
        glyphs.push_back(glyph);
    });
    gfx::TextBlobBuilder builder;
    float x = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::size_t first = runs[i].first;
        const std::size_t count = (i + 1 < runs.size() ? runs[i + 1].first : glyphs.size()) - first;
        gfx::ScaledFont runFont = font;
        runFont.setTypeface(runs[i].typeface);
        auto buffer = builder.allocRunPosH(runFont, count, 0);
        std::copy_n(glyphs.begin() + std::ptrdiff_t(first), count, buffer.glyphs.begin());
        runFont.glyphWidths(buffer.glyphs, buffer.xs); // advances first, turned into positions below
        for (float& position : buffer.xs) {
            float advance = position;
            position = x;
            x += advance;
        }
    }
    return { builder.make(), x };
}

float shapedWidth(std::string_view text, const gfx::ScaledFont& font, const gfx::FontStyle& style,
    FontCollection& fonts)
{
    if (needsComplexLayout(text))
        return layoutComplexText(text, font, style, &fonts, false).shaped.width;
    // Advances are read a batch of one typeface's glyphs at a time and summed
    // in text order, as shapeText places them.
    constexpr std::size_t batchSize = 64;
    std::array<gfx::GlyphId, batchSize> glyphs;
    std::array<float, batchSize> advances;
    std::size_t count = 0;
    gfx::ScaledFont batchFont = font;
    float width = 0;
    const auto sum = [&] {
        batchFont.glyphWidths({ glyphs.data(), count }, { advances.data(), count });
        for (std::size_t i = 0; i < count; ++i)
            width += advances[i];
        count = 0;
    };
    forEachGlyph(text, font.typeface(), style, &fonts, [&](const gfx::Typeface& typeface, gfx::GlyphId glyph) {
        if (count == batchSize || !(batchFont.typeface() == typeface)) {
            sum();
            if (!(batchFont.typeface() == typeface))
                batchFont.setTypeface(typeface);
        }
        glyphs[count++] = glyph;
    });
    sum();
    return width;
}

LaidOutLine layoutLine(std::string_view text, const gfx::ScaledFont& font, const gfx::FontStyle& style,
    FontCollection* fonts)
{
    if (needsComplexLayout(text))
        return layoutComplexText(text, font, style, fonts, true);
    LaidOutLine line;
    line.shaped = fonts ? shapeText(text, font, style, *fonts) : ShapedText { gfx::TextBlob::ofText(text, font), 0 };
    // A cluster per character, each as wide as its glyph: the advances shapeText summed.
    float x = 0;
    std::size_t start = 0;
    const char* pos = text.data();
    const char* end = pos + text.size();
    gfx::ScaledFont glyphFont = font;
    forEachGlyph(text, font.typeface(), style, fonts, [&](const gfx::Typeface& typeface, gfx::GlyphId glyph) {
        // forEachGlyph decodes as this walk does: one character a call.
        gfx::decodeUtf8(pos, end);
        const std::size_t after = std::size_t(pos - text.data());
        if (!(glyphFont.typeface() == typeface))
            glyphFont.setTypeface(typeface);
        float advance = 0;
        glyphFont.glyphWidths({ &glyph, 1 }, { &advance, 1 });
        line.clusters.push_back({ start, after, x, x + advance, false, advance });
        x += advance;
        start = after;
    });
    if (!fonts)
        line.shaped.width = x;
    return line;
}

ShapedText layoutText(std::string_view text, const Font& font, FontCollection& fonts)
{
    return shapeText(text, font.toScaledFont(&fonts), font.fontStyle(), fonts);
}

} // namespace glimra::ui
