#pragma once

#include "glimra/gfx/textBlob.h"
#include "glimra/ui/font.h"
#include "glimra/ui/shapedText.h"

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace glimra::ui {

class FontCollection;

/**
 * Laid-out text by (text, font), least recently used out beyond `capacity`
 * entries. Painting the same labels frame after frame costs one hash lookup
 * and no allocation. Keys compare the text and all five font fields exactly
 * (the family unresolved: an empty family and the UI family's name are two
 * entries). Blobs handed out stay valid after their entry is evicted.
 *
 * An entry whose layout gave no glyphs (empty text) is laid out again at each
 * request. No theme, font or setting change clears the cache. UI thread only.
 */
class TextLayoutCache {
public:
    /** `capacity` is at least 1; `fonts` outlives the cache. */
    TextLayoutCache(std::size_t capacity, FontCollection& fonts);
    ~TextLayoutCache();

    /** The laid-out text, drawn from its baseline origin; empty for text without glyphs. */
    gfx::TextBlob blob(std::string_view text, const Font& font);
    /** The same, with its advance width (0 for an empty blob). */
    ShapedText blobWithWidth(std::string_view text, const Font& font);
    /**
     * What `fit` makes of the text in the font for a place `room` wide that
     * keeps its last `keptTail` bytes (fitLine), remembered beside the text's
     * layout for the last place asked: a row or a label elided to its place
     * is cut once, not at every paint.
     */
    std::string fittedText(std::string_view text, const Font& font, float room, std::size_t keptTail,
        const std::function<std::string()>& fit);

    std::size_t size() const { return m_entries.size(); }
    std::size_t capacity() const { return m_capacity; }

    TextLayoutCache(const TextLayoutCache&) = delete;
    TextLayoutCache& operator=(const TextLayoutCache&) = delete;

private:
    struct OwnedKey {
        std::string text;
        Font font;
    };
    // Refers to the caller's strings for a lookup, or to an OwnedKey for a map key.
    struct KeyView {
        std::string_view text;
        std::string_view family;
        std::int32_t weight, width, slant;
        float size;
    };
    struct KeyHash {
        std::size_t operator()(const KeyView& key) const;
    };
    struct KeyEqual {
        bool operator()(const KeyView& a, const KeyView& b) const;
    };
    struct Fit {
        float room = -1; // none made
        std::size_t keptTail = 0;
        std::string text;
    };
    struct Entry {
        ShapedText shaped;
        std::list<OwnedKey>::iterator position;
        Fit fit;
    };

    static KeyView viewOf(std::string_view text, const Font& font);
    Entry& findOrInsert(std::string_view text, const Font& font);
    void evict();

    std::size_t m_capacity;
    FontCollection& m_fonts;
    std::list<OwnedKey> m_lru; // most recently used first; map keys point into these
    std::unordered_map<KeyView, Entry, KeyHash, KeyEqual> m_entries;
};

} // namespace glimra::ui
