#pragma once

// Internal to the canvas layer: a typeface's FreeType faces and caches.

#include "glimra/gfx/rectF.h"
#include "glimra/gfx/typeface.h"

#include <cairo.h>
#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H

#include <array>
#include <bitset>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace glimra::gfx {

class MappedFile;

struct GlyphMetrics {
    float advance = 0; // font units
    RectF bounds;      // ink bounds in font units, y downwards from the baseline
};

struct Typeface::Impl {
    ~Impl();

    std::uint32_t id = 0;
    std::string family;
    FontStyle style;
    std::shared_ptr<MappedFile> file;
    std::string path;
    int faceIndex = 0;
    std::optional<int> weightCoordinate; // set for clones along the weight axis

    // Faces over the same bytes: Cairo changes the size and transform of the
    // face it draws with, so our unscaled metric queries use their own.
    FT_Face metricsFace = nullptr;
    // Cairo's face is made on first use (drawingFace): text drawn from glyph
    // images never needs it, and opening a large face (a CJK font of 65,535
    // glyphs) costs milliseconds.
    std::once_flag cairoFaceMade;
    cairo_font_face_t* cairoFace = nullptr; // owns the drawing face
    // Glyph images are rendered at a size from a face of their own, opened on
    // first use; canvases on other threads may render too, hence the lock.
    std::mutex renderMutex;
    FT_Face renderFace = nullptr;
    FT_F26Dot6 renderSize = 0; // the char size last set on renderFace
    // Faces of bitmap strikes only (colour emoji): the strike in use; its
    // glyphs are scaled from that size. -1 for outline faces.
    int strike = -1;

    // HarfBuzz's font over the same bytes, made on first use: only text that
    // needs shaping (right-to-left and complex scripts, marks, emoji
    // sequences) asks for it. Immutable once made; any thread may shape with it.
    std::once_flag shapingFontMade;
    hb_font_t* shapingFontHandle = nullptr;

    int unitsPerEm = 0;
    float ascender = 0;  // font units, positive above the baseline
    float descender = 0; // font units, negative below
    float lineGap = 0;
    bool weightAxis = false;

    // Metrics of the glyphs asked for, in pages made on first use: a CJK face
    // has 65,535 glyphs, and a table of them all is megabytes of memory first
    // touched when the face opens, of which a window reads a few hundred.
    // Advances come from the face's metrics table, a lookup; ink bounds need
    // the glyph's outline parsed, microseconds a glyph, and only badges ask.
    static constexpr std::size_t metricsPageSize = 256;
    struct MetricsPage {
        std::array<GlyphMetrics, metricsPageSize> metrics {};
        std::bitset<metricsPageSize> advanceLoaded;
        std::bitset<metricsPageSize> boundsLoaded;
    };
    std::size_t glyphCount = 0;
    std::vector<std::unique_ptr<MetricsPage>> metricsPages;
    std::vector<GlyphId> lowCharGlyphs; // glyph + 1 for code points below lowCharLimit, 0 unknown
    static constexpr char32_t lowCharLimit = 0x3000;

    // Cairo scaled fonts for an identity device transform, by size and edging.
    struct ScaledKey {
        float size;
        bool antiAlias;
        friend bool operator==(const ScaledKey&, const ScaledKey&) = default;
    };
    struct ScaledKeyHash {
        std::size_t operator()(const ScaledKey& k) const
        {
            return std::hash<float>()(k.size) * 31 + std::size_t(k.antiAlias);
        }
    };
    std::unordered_map<ScaledKey, cairo_scaled_font_t*, ScaledKeyHash> scaledFonts;

    /** The page of `glyph`'s metrics, made on first use; `glyph` < glyphCount. */
    MetricsPage& metricsPageOf(GlyphId glyph);
    /** The glyph's advance in font units; 0 for a glyph the face lacks. */
    float advance(GlyphId glyph);
    /** The glyph's ink bounds in font units; empty for a glyph the face lacks. */
    const RectF& bounds(GlyphId glyph);
    /** HarfBuzz's font in font units, at the clone's weight; made on first use, null when it cannot be made. */
    hb_font_t* shapingFont();
    /** Cairo's face, made on first use; null when it cannot be made. */
    cairo_font_face_t* drawingFace();
    /** The face to render glyph images with (under `renderMutex`); null when it cannot be opened. */
    FT_Face renderingFace();
    bool hasBitmapStrikesOnly() const { return strike >= 0; }
    /** A cached scaled font; the typeface keeps the reference. Null without a drawing face. */
    cairo_scaled_font_t* scaledFont(float size, bool antiAlias);
};

/** The font options every text draw uses. */
cairo_font_options_t* textFontOptions(bool antiAlias);

} // namespace glimra::gfx
