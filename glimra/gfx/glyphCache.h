#pragma once

// Internal to the canvas layer: glyphs rendered once by FreeType and kept for
// every later draw of the same glyph at the same size and sub-pixel phase.

#include "glimra/gfx/cairoHandles.h"
#include "glimra/gfx/glyphId.h"

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace glimra::gfx {

/**
 * Horizontal positions a glyph can take inside one pixel. A glyph drawn at
 * x = 10.3 is the glyph rendered a quarter pixel right, put at pixel 10; so
 * text keeps its fractional advances while every glyph image is reused.
 */
inline constexpr int subpixelPhases = 4;

/** Where a glyph whose origin lies at device x lands: the pixel the origin falls in, and the phase to render it at. */
struct GlyphPlace {
    int pixel = 0;
    std::uint8_t phase = 0;
};
GlyphPlace placeGlyphAt(double x, int phases);

/**
 * Which image: the face (its unique id; a clone of a variable face at another
 * weight is its own face, so the id carries the weight), the size in device
 * pixels, the sub-pixel phase, the glyph and whether edges are anti-aliased.
 */
struct GlyphKey {
    std::uint32_t faceId = 0;
    float size = 0;
    GlyphId glyph = 0;
    std::uint8_t phase = 0;
    bool antiAlias = true;

    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const;
};

/**
 * One rendered glyph. A coverage glyph is a `width` × `height` block of 8-bit
 * alpha, row after row; a colour glyph (emoji) is a premultiplied ARGB32 Cairo
 * surface instead. (`left`, `top`) is the image's top-left corner relative to
 * the pixel the glyph's origin falls in, y growing downwards. An empty image
 * (a space) has width or height 0.
 */
struct GlyphImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
    CairoSurface color;

    bool isColor() const { return color != nullptr; }
    std::size_t byteSize() const;
};

/**
 * Rendered glyphs, least recently used out once they hold more than
 * `byteBudget`. An image handed out stays valid while its holder keeps it,
 * evicted or not. One cache per thread, as canvases are used per thread.
 */
class GlyphCache {
public:
    GlyphCache();

    static GlyphCache& forThisThread();

    /** The cached image, or null; a hit makes it the most recently used. */
    std::shared_ptr<const GlyphImage> find(const GlyphKey& key);
    /** Keeps the image (replacing one under the same key) and returns it; may evict older images. */
    std::shared_ptr<const GlyphImage> insert(const GlyphKey& key, GlyphImage image);
    /** The same for an image made elsewhere (rendered ahead on another thread). */
    std::shared_ptr<const GlyphImage> insert(const GlyphKey& key, std::shared_ptr<const GlyphImage> image);

    std::size_t size() const { return m_entries.size(); }
    /** Room for `entries` images without growing the table again; a table with that room already stays as it is. */
    void reserve(std::size_t entries);
    /** The images the table holds before it grows. */
    std::size_t capacity() const;
    std::size_t bytes() const { return m_bytes; }
    void clear();

    /** Images a draw on this cache's thread found missing and had rendered there, in all (see cachedGlyph). */
    std::size_t renderedOnDraw() const { return m_renderedOnDraw; }
    void countRenderedOnDraw() { ++m_renderedOnDraw; }

    static constexpr std::size_t byteBudget = 8u << 20; // tens of thousands of UI-sized glyphs
    /** The bytes of a glyph of UI text (a dozen pixels square and its record), by which the table is sized. */
    static constexpr std::size_t uiGlyphBytes = 128;

private:
    struct Entry {
        GlyphKey key;
        std::shared_ptr<const GlyphImage> image;
        std::size_t bytes;
    };
    std::list<Entry> m_lru; // most recently used first
    std::unordered_map<GlyphKey, std::list<Entry>::iterator, GlyphKeyHash> m_entries;
    std::size_t m_bytes = 0;
    std::size_t m_renderedOnDraw = 0;
};

} // namespace glimra::gfx
