#pragma once

#include "glimra/gfx/fontStyle.h"
#include "glimra/gfx/glyphId.h"

#include <cstdint>
#include <memory>
#include <string>

namespace glimra::gfx {

/**
 * One face of a font file, possibly at one point of its weight axis: the
 * glyphs, their metrics in font units, and what Cairo needs to draw them.
 * A handle: copies refer to the same typeface, and two handles are equal only
 * when they refer to the same one. An empty handle has no glyphs.
 * Typefaces are made by a `FontManager`, or by `Typeface::fromFile`.
 */
class Typeface {
public:
    Typeface();

    /**
     * Loads face `faceIndex` of a font file (mapped, not read). Empty when the
     * file cannot be opened or is not a font FreeType understands.
     */
    static Typeface fromFile(const std::string& path, int faceIndex = 0);

    bool isEmpty() const { return !m_impl; }
    explicit operator bool() const { return m_impl != nullptr; }
    friend bool operator==(const Typeface& a, const Typeface& b) { return a.m_impl == b.m_impl; }

    /** The family name stored in the font; empty for an empty handle. */
    std::string familyName() const;
    /** The style the font declares, or the weight it was cloned at. */
    FontStyle style() const;
    /** A number no other typeface of this process has; 0 for an empty handle. */
    std::uint32_t uniqueId() const;
    /** Font units per em; 0 for an empty handle. */
    int unitsPerEm() const;

    /** The glyph for a code point; 0 when the face has none (always for an empty handle). */
    GlyphId glyphForChar(char32_t codePoint) const;
    /**
     * The same from the face's shaper, which any thread may ask, where
     * glyphForChar is the painting thread's: which face draws a character
     * can be found ahead on a worker.
     */
    GlyphId shapingGlyphForChar(char32_t codePoint) const;

    /** True when the face draws its glyphs in colour (an emoji face). */
    bool hasColorGlyphs() const;

    /** True when the face has a weight axis ("wght") to clone along. */
    bool hasWeightAxis() const;
    /**
     * A new typeface on the same file, with its weight axis set to `weight`
     * (clamped to the axis range). Empty when there is no weight axis.
     */
    Typeface withWeight(int weight) const;

    /**
     * Opens, on the calling thread, the face that glyph images are rendered
     * with, which the first image drawn would open otherwise: for a large face
     * (a CJK font of 65,535 glyphs) milliseconds that a worker can spend
     * instead of a frame. Any thread.
     */
    void openForRendering() const;

    struct Impl;
    Impl* impl() const { return m_impl.get(); }
    static Typeface fromImpl(std::shared_ptr<Impl> impl);

private:
    explicit Typeface(std::shared_ptr<Impl> impl);

    std::shared_ptr<Impl> m_impl;
};

} // namespace glimra::gfx
