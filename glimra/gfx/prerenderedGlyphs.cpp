#include "glimra/gfx/prerenderedGlyphs.h"

#include "glimra/gfx/glyphRasterizer.h"
#include "glimra/gfx/utf8.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace glimra::gfx {

struct PrerenderedGlyphs::Impl {
    // What request() found on the painting thread: the glyphs of a text in a
    // font, each to be rendered at every phase. Little to do while it asks.
    struct Request {
        Typeface typeface;
        GlyphKey key; // all but the glyph and the phase
        int phases = 1;
        std::vector<GlyphId> glyphs;
        std::vector<std::uint8_t> glyphPhases; // each glyph's one phase; empty: every phase
    };
    std::vector<Request> requests;

    // The images, listed from the requests by the thread that renders them.
    struct Glyph {
        std::uint32_t request = 0; // whose typeface renders it
        GlyphKey key;
        std::shared_ptr<const GlyphImage> image;
    };
    std::vector<Glyph> glyphs;
    std::size_t listedRequests = 0; // the first ones have their glyphs listed
    std::unordered_set<GlyphKey, GlyphKeyHash> listedKeys;
    std::size_t rendered = 0; // the first ones have their images
    std::size_t adopted = 0;  // the first ones were handed over

    /** Lists the glyphs of the requests not listed yet: one a key, in the order asked for. */
    void list()
    {
        for (; listedRequests < requests.size(); ++listedRequests) {
            const Request& request = requests[listedRequests];
            GlyphKey key = request.key;
            auto add = [&] {
                if (listedKeys.insert(key).second)
                    glyphs.push_back({ std::uint32_t(listedRequests), key, nullptr });
            };
            for (std::size_t i = 0; i < request.glyphs.size(); ++i) {
                key.glyph = request.glyphs[i];
                if (!request.glyphPhases.empty()) {
                    key.phase = request.glyphPhases[i];
                    add();
                    continue;
                }
                for (int phase = 0; phase < request.phases; ++phase) {
                    key.phase = std::uint8_t(phase);
                    add();
                }
            }
        }
    }
};

PrerenderedGlyphs::PrerenderedGlyphs()
    : m_impl(std::make_unique<Impl>())
{
}

PrerenderedGlyphs::~PrerenderedGlyphs() = default;
PrerenderedGlyphs::PrerenderedGlyphs(PrerenderedGlyphs&&) noexcept = default;
PrerenderedGlyphs& PrerenderedGlyphs::operator=(PrerenderedGlyphs&&) noexcept = default;

namespace {

/** The key a glyph run draws the glyphs of `font` with, but for the glyph and the phase (see the run painter's placement). */
GlyphKey keyOf(const ScaledFont& font, float deviceScale)
{
    GlyphKey key;
    key.faceId = font.typeface().impl()->id;
    key.size = font.size() * deviceScale;
    key.antiAlias = font.edging() == FontEdging::AntiAlias;
    return key;
}

/** `each(key)` for the key a glyph run draws each glyph of `text` with, at each phase. */
template<typename Each>
void forEachGlyphKey(const ScaledFont& font, std::string_view text, float deviceScale, Each each)
{
    const Typeface& typeface = font.typeface();
    if (!typeface || !(deviceScale > 0))
        return;
    GlyphKey key = keyOf(font, deviceScale);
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
    const Typeface& typeface = font.typeface();
    if (!typeface || !(deviceScale > 0))
        return;
    Impl::Request asked;
    asked.typeface = typeface;
    asked.key = keyOf(font, deviceScale);
    asked.phases = font.isSubpixel() ? subpixelPhases : 1;
    asked.glyphs.reserve(text.size());
    const char* pos = text.data();
    const char* end = pos + text.size();
    while (pos < end)
        asked.glyphs.push_back(typeface.glyphForChar(decodeUtf8(pos, end)));
    m_impl->requests.push_back(std::move(asked));
}

std::size_t PrerenderedGlyphs::requestMissing(const TextBlob::Run& run, float x, float deviceScale)
{
    const Typeface& typeface = run.font.typeface();
    if (!typeface || !(deviceScale > 0))
        return 0;
    GlyphCache& cache = GlyphCache::forThisThread();
    Impl::Request asked;
    asked.typeface = typeface;
    asked.key = keyOf(run.font, deviceScale);
    const int phases = run.font.isSubpixel() ? subpixelPhases : 1;
    GlyphKey key = asked.key;
    for (std::size_t i = 0; i < run.glyphs.size() && i < run.xs.size(); ++i) {
        key.glyph = run.glyphs[i];
        key.phase = placeGlyphAt(double(deviceScale) * (double(x) + run.xs[i]), phases).phase;
        if (cache.find(key))
            continue;
        asked.glyphs.push_back(key.glyph);
        asked.glyphPhases.push_back(key.phase);
    }
    const std::size_t count = asked.glyphs.size();
    if (count > 0)
        m_impl->requests.push_back(std::move(asked));
    return count;
}

std::size_t PrerenderedGlyphs::render(std::size_t most)
{
    m_impl->list();
    std::vector<Impl::Glyph>& glyphs = m_impl->glyphs;
    for (; m_impl->rendered < glyphs.size() && most > 0; ++m_impl->rendered, --most) {
        Impl::Glyph& glyph = glyphs[m_impl->rendered];
        glyph.image = std::make_shared<const GlyphImage>(
            rasterizeGlyph(*m_impl->requests[glyph.request].typeface.impl(), glyph.key));
    }
    return glyphs.size() - m_impl->rendered;
}

std::size_t PrerenderedGlyphs::adoptIntoThisThread(std::size_t most)
{
    GlyphCache& cache = GlyphCache::forThisThread();
    std::vector<Impl::Glyph>& glyphs = m_impl->glyphs;
    if (m_impl->adopted == 0)
        cache.reserve(cache.size() + m_impl->rendered); // not a table grown again every few hundred
    for (; m_impl->adopted < m_impl->rendered && most > 0; ++m_impl->adopted, --most) {
        Impl::Glyph& glyph = glyphs[m_impl->adopted];
        if (!cache.find(glyph.key))
            cache.insert(glyph.key, std::move(glyph.image));
        glyph.image.reset();
    }
    return glyphs.size() - m_impl->adopted;
}

std::size_t PrerenderedGlyphs::size() const
{
    m_impl->list();
    return m_impl->glyphs.size();
}

bool glyphsKeptOnThisThread(const ScaledFont& font, std::string_view text, float deviceScale)
{
    GlyphCache& cache = GlyphCache::forThisThread();
    bool all = true;
    forEachGlyphKey(font, text, deviceScale, [&](const GlyphKey& key) { all = all && cache.find(key); });
    return all;
}

std::size_t glyphsRenderedByDrawsOnThisThread() { return GlyphCache::forThisThread().renderedOnDraw(); }

} // namespace glimra::gfx
