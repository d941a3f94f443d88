#include "glimra/gfx/prerenderedGlyphs.h"

#include "glimra/gfx/glyphRasterizer.h"
#include "glimra/gfx/utf8.h"

#include <unordered_set>
#include <vector>

namespace glimra::gfx {

struct PrerenderedGlyphs::Impl {
    struct Glyph {
        Typeface typeface;
        GlyphKey key;
        std::shared_ptr<const GlyphImage> image;
    };
    std::vector<Glyph> glyphs;
    std::size_t rendered = 0; // the first ones have their images
    std::size_t adopted = 0;  // the first ones were handed over
    std::unordered_set<GlyphKey, GlyphKeyHash> asked;
};

PrerenderedGlyphs::PrerenderedGlyphs()
    : m_impl(std::make_unique<Impl>())
{
}

PrerenderedGlyphs::~PrerenderedGlyphs() = default;
PrerenderedGlyphs::PrerenderedGlyphs(PrerenderedGlyphs&&) noexcept = default;
PrerenderedGlyphs& PrerenderedGlyphs::operator=(PrerenderedGlyphs&&) noexcept = default;

namespace {

/** `each(key)` for the key a glyph run draws each glyph of `text` with, at each phase (see the run painter's placement). */
template<typename Each>
void forEachGlyphKey(const ScaledFont& font, std::string_view text, float deviceScale, Each each)
{
    const Typeface& typeface = font.typeface();
    if (!typeface || !(deviceScale > 0))
        return;
    GlyphKey key;
    key.faceId = typeface.impl()->id;
    key.size = font.size() * deviceScale;
    key.antiAlias = font.edging() == FontEdging::AntiAlias;
    const int phases = font.isSubpixel() ? subpixelPhases : 1;
    const char* pos = text.data();
    const char* end = pos + text.size();
    while (pos < end) {
        key.glyph = typeface.glyphForChar(decodeUtf8(pos, end));
        for (int phase = 0; phase < phases; ++phase) {
            key.phase = std::uint8_t(phase);
            each(key);
        }
    }
}

} // namespace

void PrerenderedGlyphs::request(const ScaledFont& font, std::string_view text, float deviceScale)
{
    forEachGlyphKey(font, text, deviceScale, [&](const GlyphKey& key) {
        if (m_impl->asked.insert(key).second)
            m_impl->glyphs.push_back({ font.typeface(), key, nullptr });
    });
}

std::size_t PrerenderedGlyphs::render(std::size_t most)
{
    std::vector<Impl::Glyph>& glyphs = m_impl->glyphs;
    for (; m_impl->rendered < glyphs.size() && most > 0; ++m_impl->rendered, --most) {
        Impl::Glyph& glyph = glyphs[m_impl->rendered];
        glyph.image = std::make_shared<const GlyphImage>(rasterizeGlyph(*glyph.typeface.impl(), glyph.key));
    }
    return glyphs.size() - m_impl->rendered;
}

std::size_t PrerenderedGlyphs::adoptIntoThisThread(std::size_t most)
{
    GlyphCache& cache = GlyphCache::forThisThread();
    std::vector<Impl::Glyph>& glyphs = m_impl->glyphs;
    for (; m_impl->adopted < m_impl->rendered && most > 0; ++m_impl->adopted, --most) {
        Impl::Glyph& glyph = glyphs[m_impl->adopted];
        if (!cache.find(glyph.key))
            cache.insert(glyph.key, std::move(glyph.image));
        glyph.image.reset();
    }
    return glyphs.size() - m_impl->adopted;
}

std::size_t PrerenderedGlyphs::size() const { return m_impl->glyphs.size(); }

bool glyphsKeptOnThisThread(const ScaledFont& font, std::string_view text, float deviceScale)
{
    GlyphCache& cache = GlyphCache::forThisThread();
    bool all = true;
    forEachGlyphKey(font, text, deviceScale, [&](const GlyphKey& key) { all = all && cache.find(key); });
    return all;
}

} // namespace glimra::gfx
