#pragma once

// Glyph images rendered before a thread first draws them. FreeType renders a
// glyph in tens of microseconds, so a first frame of new text can spend
// milliseconds on it; a worker renders the glyphs a view will surely draw
// and the painting thread's cache keeps them.

#include "glimra/gfx/scaledFont.h"
#include "glimra/gfx/textBlob.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace glimra::gfx {

class PrerenderedGlyphs {
public:
    PrerenderedGlyphs();
    ~PrerenderedGlyphs();
    PrerenderedGlyphs(PrerenderedGlyphs&&) noexcept;
    PrerenderedGlyphs& operator=(PrerenderedGlyphs&&) noexcept;

    /**
     * The painting thread: asks for the glyphs of `text` in `font`, drawn under
     * a uniform `deviceScale`, at every sub-pixel phase the font is drawn at.
     * (A typeface finds its glyphs on the thread that draws with it; that is
     * all it does here: the images are listed by the thread that renders.)
     */
    void request(const ScaledFont& font, std::string_view text, float deviceScale = 1);
    /**
     * The painting thread: asks for the glyphs of `run`, of a blob drawn with
     * its origin at `x` on a canvas scaled by `deviceScale` and otherwise
     * moved by whole device pixels, each at the one phase that draw takes;
     * but for those this thread's cache holds. How many it asked for.
     */
    std::size_t requestMissing(const TextBlob::Run& run, float x, float deviceScale = 1);
    /**
     * Any one thread at a time: renders at most `most` of the glyphs asked for
     * and not yet rendered (a worker shares its thread in slices); how many
     * are left.
     */
    std::size_t render(std::size_t most = std::size_t(-1));
    /**
     * The painting thread, once all is rendered: its glyph cache keeps the
     * next `most` images (those it lacks); how many are left to hand over.
     */
    std::size_t adoptIntoThisThread(std::size_t most = std::size_t(-1));

    /** Any one thread at a time: the glyph images asked for, one per glyph and phase. */
    std::size_t size() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/**
 * Whether this thread's glyph cache holds every glyph image that request()
 * would ask for: the cache lets go of them as other text comes.
 */
bool glyphsKeptOnThisThread(const ScaledFont& font, std::string_view text, float deviceScale = 1);

/**
 * How many glyph images this thread's draws have rendered themselves so far,
 * for want of one in its cache: the FreeType work that rendering ahead saves.
 */
std::size_t glyphsRenderedByDrawsOnThisThread();

} // namespace glimra::gfx
