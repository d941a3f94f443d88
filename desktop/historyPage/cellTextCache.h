#pragma once

// The texts of history rows laid out once and drawn again from the layout
// while they stay on screen: scrolling by a row paints every other row's
// subject, id, badges, author and date from what the last frame laid out,
// glyph masks included.

#include "glimra/gfx/scaledFont.h"
#include "glimra/gfx/textBlob.h"
#include "glimra/ui/fallbackText.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantor::desktop {

/**
 * Text blobs by (typeface, size, edging, text), with their widths, laid out
 * as the rest of the window lays text out: a character the typeface lacks is
 * drawn by the font fallback (glimra::ui::layoutWithFallback). A text drawn
 * whole is laid out once for its width and its glyphs: a second layout costs
 * a frame as much again for text in a script that is shaped. The least
 * recently used go beyond `capacity`. One per thread, as canvases are.
 */
class CellTextCache {
public:
    static constexpr std::size_t defaultCapacity = 4096; // a few screens of rows, six texts each

    explicit CellTextCache(std::size_t capacity = defaultCapacity)
        : m_capacity(capacity < 1 ? 1 : capacity)
    {
    }

    static CellTextCache& forThisThread()
    {
        thread_local CellTextCache cache;
        return cache;
    }

    /** The blob of `text` in `font` with its width; made on a miss. */
    glimra::ui::ShapedText shaped(std::string_view text, const glimra::gfx::ScaledFont& font)
    {
        return entryOf(text, font).shaped;
    }
    /**
     * What `fit` cuts `text` in `font` to for a place `room` wide, kept beside
     * the text's layout for the last place asked: a row's text cut to its cell
     * is cut once, not at every frame that paints the row.
     */
    std::string fitted(std::string_view text, const glimra::gfx::ScaledFont& font, float room,
        const std::function<std::string()>& fit)
    {
        if (const Entry& entry = entryOf(text, font); entry.fittedRoom == room)
            return entry.fitted;
        std::string made = fit(); // lays texts out through this cache, which may let the entry go
        Entry& entry = entryOf(text, font);
        entry.fittedRoom = room;
        entry.fitted = made;
        return made;
    }
    /** The blob of `text` in `font`; made on a miss. */
    glimra::gfx::TextBlob blob(std::string_view text, const glimra::gfx::ScaledFont& font) { return shaped(text, font).blob; }
    /** The advance width of `text` in `font`, as its blob is laid out; made on a miss. */
    float width(std::string_view text, const glimra::gfx::ScaledFont& font) { return shaped(text, font).width; }

    std::size_t size() const { return m_entries.size(); }

    /** Forgets every blob: the texts of a repository closed are not drawn again. */
    void clear()
    {
        m_entries.clear();
        m_lru.clear();
    }

private:
    struct Key {
        std::uint32_t face = 0;
        float size = 0;
        std::uint32_t rendering = 0; // edging and sub-pixel positioning
        std::string_view text; // the entry's own string, or the caller's for a lookup

        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            const std::size_t font = (std::size_t(key.face) << 32) ^ std::bit_cast<std::uint32_t>(key.size)
                ^ (std::size_t(key.rendering) << 24);
            return std::hash<std::string_view>()(key.text) ^ (font * 0x9E3779B97F4A7C15ull);
        }
    };
    static Key keyOf(std::string_view text, const glimra::gfx::ScaledFont& font)
    {
        const auto rendering = std::uint32_t(font.edging()) << 1 | std::uint32_t(font.isSubpixel());
        return Key { font.typeface().uniqueId(), font.size(), rendering, text };
    }

    struct Entry {
        Key key; // its text refers to `text`
        std::string text;
        glimra::ui::ShapedText shaped;
        float fittedRoom = -1; // the place `fitted` was cut for; none yet
        std::string fitted;
    };

    /** The entry of `text` in `font`, laid out on a miss, first in line. */
    Entry& entryOf(std::string_view text, const glimra::gfx::ScaledFont& font)
    {
        const Key wanted = keyOf(text, font);
        if (auto found = m_entries.find(wanted); found != m_entries.end()) {
            m_lru.splice(m_lru.begin(), m_lru, found->second);
            return *found->second;
        }
        m_lru.push_front(Entry { wanted, std::string(text), glimra::ui::layoutWithFallback(text, font) });
        Entry& made = m_lru.front();
        made.key.text = made.text;
        m_entries.emplace(made.key, m_lru.begin());
        while (m_lru.size() > m_capacity) {
            m_entries.erase(m_lru.back().key);
            m_lru.pop_back();
        }
        return m_lru.front();
    }

    std::size_t m_capacity;
    std::list<Entry> m_lru; // most recently used first; the keys' texts point into these
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> m_entries;
};

} // namespace vantor::desktop
