/*
 * Remembers laid-out and elided text in two linked structures: a list that owns the key strings in
 * order of use, and a hash map whose keys are views into that list. A request finds or inserts its
 * entry at the front, fills in what is missing and then evicts from the back. The two must change
 * together, since a map key is valid only as long as its list node.
 */
#include "glimra/ui/textLayoutCache.h"

#include "glimra/ui/textLayout.h"

#include <algorithm>
#include <functional>

namespace glimra::ui {

namespace {

std::size_t combine(std::size_t seed, std::size_t value)
{
    // The shifted copies of the seed make the result depend on the order in which fields are mixed
    // in.
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

std::size_t TextLayoutCache::KeyHash::operator()(const KeyView& key) const
{
    std::size_t h = std::hash<std::string_view>()(key.text);
    h = combine(h, std::hash<std::string_view>()(key.family));
    h = combine(h, std::size_t(key.weight));
    h = combine(h, std::size_t(key.width));
    h = combine(h, std::size_t(key.slant));
    float size = key.size == 0 ? 0.0f : key.size; // -0.0 hashes as 0.0, as they compare equal
    return combine(h, std::hash<float>()(size));
}

bool TextLayoutCache::KeyEqual::operator()(const KeyView& a, const KeyView& b) const
{
    return a.size == b.size && a.weight == b.weight && a.width == b.width && a.slant == b.slant && a.text == b.text
        && a.family == b.family;
}

TextLayoutCache::TextLayoutCache(std::size_t capacity, FontCollection& fonts)
    : m_capacity(std::max<std::size_t>(capacity, 1))
    , m_fonts(fonts)
{
}

TextLayoutCache::~TextLayoutCache() = default;

TextLayoutCache::KeyView TextLayoutCache::viewOf(std::string_view text, const Font& font)
{
    return { text, font.family, font.weight, font.width, font.slant, font.size };
}

TextLayoutCache::Entry& TextLayoutCache::findOrInsert(std::string_view text, const Font& font)
{
    if (auto it = m_entries.find(viewOf(text, font)); it != m_entries.end()) {
        // Splicing relinks the node without moving it, so the stored iterator and the views in the
        // map key stay valid.
        m_lru.splice(m_lru.begin(), m_lru, it->second.position);
        return it->second;
    }
    // The key is copied into the list first, because the map key must view these strings and not
    // the caller's.
    m_lru.push_front({ std::string(text), font });
    const OwnedKey& owned = m_lru.front();
    auto [it, inserted] = m_entries.emplace(viewOf(owned.text, owned.font), Entry { {}, m_lru.begin() });
    return it->second;
}

void TextLayoutCache::evict()
{
    while (m_lru.size() > m_capacity) {
        const OwnedKey& oldest = m_lru.back();
        // The map entry goes before the list node: erasing it still hashes and compares the
        // strings the node owns.
        m_entries.erase(viewOf(oldest.text, oldest.font));
        m_lru.pop_back();
    }
}

gfx::TextBlob TextLayoutCache::blob(std::string_view text, const Font& font)
{
    return blobWithWidth(text, font).blob;
}

ShapedText TextLayoutCache::blobWithWidth(std::string_view text, const Font& font)
{
    Entry& entry = findOrInsert(text, font);
    if (entry.shaped.blob)
        return entry.shaped;
    ShapedText shaped = layoutText(text, font, m_fonts);
    if (!shaped.blob)
        shaped.width = 0;
    entry.shaped = shaped;
    // The entry just used sits at the front of the list, so eviction spares it.
    evict();
    return shaped;
}

std::string TextLayoutCache::fittedText(std::string_view text, const Font& font, float room, std::size_t keptTail,
    const std::function<std::string()>& fit)
{
    if (auto it = m_entries.find(viewOf(text, font)); it != m_entries.end()) {
        const Fit& made = it->second.fit;
        if (made.room == room && made.keptTail == keptTail)
            return made.text;
    }
    std::string fitted = fit(); // may lay text out through this cache
    // Looked up only after the fit has run, because layouts made during it may evict this entry
    // and leave an earlier reference dangling.
    Entry& entry = findOrInsert(text, font);
    entry.fit = { room, keptTail, fitted };
    evict();
    return fitted;
}

} // namespace glimra::ui
