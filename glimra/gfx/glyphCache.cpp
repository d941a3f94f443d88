#include "glimra/gfx/glyphCache.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace glimra::gfx {

std::size_t GlyphKeyHash::operator()(const GlyphKey& k) const
{
    std::uint64_t h = std::uint64_t(k.faceId) << 32 | std::bit_cast<std::uint32_t>(k.size);
    h ^= (std::uint64_t(k.glyph) << 9 | std::uint64_t(k.phase) << 1 | std::uint64_t(k.antiAlias))
        * 0x9e3779b97f4a7c15ULL;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ULL;
    return std::size_t(h ^ (h >> 32));
}

GlyphPlace placeGlyphAt(double x, int phases)
{
    const long long steps = std::llround(x * phases);
    long long pixel = steps / phases;
    if (steps % phases < 0)
        --pixel;
    return { int(pixel), std::uint8_t(steps - pixel * phases) };
}

std::size_t GlyphImage::byteSize() const
{
    std::size_t pixels = coverage.size();
    if (color)
        pixels += std::size_t(cairo_image_surface_get_stride(color.get())) * std::size_t(height);
    return sizeof(GlyphImage) + pixels;
}

GlyphCache::GlyphCache()
{
    // Each growth of the table rehashes every glyph in it, scattered over the
    // heap: milliseconds of the painting thread at the tens of thousands a
    // client keeps. Sized once for the budget's worth of UI text, it never grows
    // for it.
    m_entries.reserve(byteBudget / uiGlyphBytes);
}

GlyphCache& GlyphCache::forThisThread()
{
    thread_local GlyphCache cache;
    return cache;
}

std::shared_ptr<const GlyphImage> GlyphCache::find(const GlyphKey& key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    m_lru.splice(m_lru.begin(), m_lru, it->second);
    return it->second->image;
}

std::shared_ptr<const GlyphImage> GlyphCache::insert(const GlyphKey& key, GlyphImage image)
{
    return insert(key, std::make_shared<const GlyphImage>(std::move(image)));
}

std::shared_ptr<const GlyphImage> GlyphCache::insert(const GlyphKey& key, std::shared_ptr<const GlyphImage> image)
{
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        m_bytes -= it->second->bytes;
        m_lru.erase(it->second);
        m_entries.erase(it);
    }
    std::size_t bytes = image->byteSize();
    m_bytes += bytes;
    m_lru.push_front({ key, std::move(image), bytes });
    m_entries.emplace(key, m_lru.begin());
    while (m_bytes > byteBudget && m_lru.size() > 1) {
        Entry& oldest = m_lru.back();
        m_bytes -= oldest.bytes;
        m_entries.erase(oldest.key);
        m_lru.pop_back();
    }
    return m_lru.front().image;
}

void GlyphCache::reserve(std::size_t entries)
{
    // The map's own reserve rehashes the whole table to just the size asked
    // for, a smaller one too: with the tens of thousands of glyphs of a
    // client that has run a while, milliseconds for each part of a warm-up
    // adopted. Grown by half or more, it rehashes a few times in all.
    if (const std::size_t room = capacity(); entries > room)
        m_entries.reserve(std::max(entries, room + room / 2));
}

std::size_t GlyphCache::capacity() const
{
    return std::size_t(float(m_entries.bucket_count()) * m_entries.max_load_factor());
}

void GlyphCache::clear()
{
    m_entries.clear();
    m_lru.clear();
    m_bytes = 0;
}

} // namespace glimra::gfx
