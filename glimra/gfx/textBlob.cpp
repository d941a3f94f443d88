/*
 * Builds positioned glyph runs and keeps per-run drawing caches beside them. The builder collects
 * runs, the caller fills their buffers, and make() moves them into the shared blob. Copies of a
 * blob share its caches, which are filled on demand and rely on the runs staying unchanged.
 */
#include "glimra/gfx/textBlob.h"

#include "glimra/gfx/textBlobImpl.h"
#include "glimra/gfx/utf8.h"

#include <algorithm>
#include <utility>

namespace glimra::gfx {

const std::vector<cairo_glyph_t>& TextBlob::Impl::glyphsOf(std::size_t index)
{
    // The run count is fixed once the blob is made, so this resizes only on first use and later
    // calls leave returned references valid.
    if (cairoGlyphs.size() != runs.size())
        cairoGlyphs.resize(runs.size());
    auto& glyphs = cairoGlyphs[index];
    const Run& run = runs[index];
    // An empty list stands for one not built yet; a run without glyphs has nothing to convert.
    if (glyphs.empty() && !run.glyphs.empty()) {
        glyphs.reserve(run.glyphs.size());
        for (std::size_t i = 0; i < run.glyphs.size(); ++i)
            glyphs.push_back({ run.glyphs[i], double(run.xs[i]), double(run.yOf(i)) });
    }
    return glyphs;
}

RunMask& TextBlob::Impl::runMaskOf(std::size_t index)
{
    if (runMasks.size() != runs.size())
        runMasks.resize(runs.size());
    return runMasks[index];
}

TextBlob::TextBlob() = default;

TextBlob TextBlob::ofText(std::string_view utf8, const ScaledFont& font)
{
    if (!font.typeface() || utf8.empty())
        return {};
    std::vector<char32_t> codePoints;
    // The byte count is an upper bound, as a code point takes at least one byte.
    codePoints.reserve(utf8.size());
    const char* pos = utf8.data();
    const char* end = pos + utf8.size();
    while (pos < end)
        codePoints.push_back(decodeUtf8(pos, end));
    TextBlobBuilder builder;
    auto run = builder.allocRunPosH(font, codePoints.size(), 0);
    font.unicharsToGlyphs(codePoints, run.glyphs);
    // The x buffer holds advance widths for now; the loop below turns them into positions in
    // place.
    font.glyphWidths(run.glyphs, run.xs);
    float advance = 0;
    for (float& position : run.xs)
        advance += std::exchange(position, advance);
    return builder.make();
}

TextBlob::TextBlob(std::shared_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

std::span<const TextBlob::Run> TextBlob::runs() const
{
    if (!m_impl)
        return {};
    return m_impl->runs;
}

RectF TextBlob::inkBounds() const
{
    RectF ink;
    for (const Run& run : runs()) {
        for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
            RectF b = run.font.glyphBounds(run.glyphs[i]);
            if (!b.isEmpty())
                ink = ink.join(b.offset(run.xs[i], run.yOf(i)));
        }
    }
    return ink;
}

TextBlobBuilder::TextBlobBuilder() = default;
TextBlobBuilder::~TextBlobBuilder() = default;

TextBlobBuilder::RunBuffer TextBlobBuilder::allocRunPosH(const ScaledFont& font, std::size_t count, float y)
{
    TextBlob::Run& run = m_runs.emplace_back();
    run.font = font;
    run.y = y;
    run.glyphs.resize(count);
    run.xs.resize(count);
    return { run.glyphs, run.xs, {} };
}

TextBlobBuilder::RunBuffer TextBlobBuilder::allocRunPos(const ScaledFont& font, std::size_t count, float y)
{
    RunBuffer buffer = allocRunPosH(font, count, y);
    // The run just added is the last one, so the offsets attach to it.
    TextBlob::Run& run = m_runs.back();
    run.yOffsets.resize(count);
    buffer.yOffsets = run.yOffsets;
    return buffer;
}

TextBlob TextBlobBuilder::make()
{
    // Dropping runs without glyphs first lets a blob with nothing to draw come out empty.
    std::erase_if(m_runs, [](const TextBlob::Run& run) { return run.glyphs.empty(); });
    for (TextBlob::Run& run : m_runs) {
        // When all offsets are zero, an empty vector says the same, as yOf() then returns the
        // plain baseline.
        if (std::ranges::all_of(run.yOffsets, [](float offset) { return offset == 0; }))
            run.yOffsets.clear();
    }
    if (m_runs.empty())
        return {};
    auto impl = std::make_shared<TextBlob::Impl>();
    impl->runs = std::exchange(m_runs, {});
    return TextBlob(std::move(impl));
}

} // namespace glimra::gfx
