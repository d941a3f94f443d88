#pragma once

#include "glimra/gfx/glyphId.h"
#include "glimra/gfx/rectF.h"
#include "glimra/gfx/scaledFont.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace glimra::gfx {

/**
 * Immutable positioned glyphs: runs, each in one font, each glyph at its own
 * x on the run's baseline (shaped text may raise or lower a glyph, a mark
 * above another, by its own offset). Drawn with its origin at a baseline
 * point. A handle: copies share the glyphs. An empty blob draws nothing.
 * Built with `TextBlobBuilder`.
 */
class TextBlob {
public:
    struct Run {
        ScaledFont font;
        float y = 0;
        std::vector<GlyphId> glyphs;
        std::vector<float> xs;
        // Each glyph's offset from the baseline, y growing downwards; empty
        // when every glyph sits on it.
        std::vector<float> yOffsets;

        /** The baseline of glyph `i`. */
        float yOf(std::size_t i) const { return yOffsets.empty() ? y : y + yOffsets[i]; }
    };

    TextBlob();

    /**
     * One run of `utf8` in `font` from the origin, a glyph per code point as
     * the font maps it (no fallback), at the font's advances: what
     * Canvas::drawText draws. Empty for empty text.
     */
    static TextBlob ofText(std::string_view utf8, const ScaledFont& font);

    bool isEmpty() const { return !m_impl; }
    explicit operator bool() const { return m_impl != nullptr; }

    std::span<const Run> runs() const;
    /** The union of the glyphs' ink bounds relative to the origin. */
    RectF inkBounds() const;

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    friend class TextBlobBuilder;
    explicit TextBlob(std::shared_ptr<Impl> impl);

    std::shared_ptr<Impl> m_impl;
};

/** Collects runs for one `TextBlob`. */
class TextBlobBuilder {
public:
    struct RunBuffer {
        std::span<GlyphId> glyphs;
        std::span<float> xs;
        std::span<float> yOffsets; // empty but for allocRunPos
    };

    TextBlobBuilder();
    ~TextBlobBuilder();

    /**
     * Adds a run of `count` glyphs in `font` on the baseline `y`; the caller
     * fills the glyph ids and x positions. The buffer stays valid until the next
     * call on the builder.
     */
    RunBuffer allocRunPosH(const ScaledFont& font, std::size_t count, float y);
    /** The same, with a y offset from the baseline to fill for each glyph as well. */
    RunBuffer allocRunPos(const ScaledFont& font, std::size_t count, float y);
    /** The blob of the runs added so far (empty without runs); the builder starts over. */
    TextBlob make();

private:
    std::vector<TextBlob::Run> m_runs;
};

} // namespace glimra::gfx
