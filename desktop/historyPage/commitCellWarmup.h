#pragma once

// The history table's first screen of rows draws a few hundred glyphs and a
// score of shaded marks no thread has rendered yet: milliseconds of FreeType
// and Cairo on the UI thread in the very frame a user waits for. The page asks
// for them when it starts loading; a worker renders them while git reads the
// history, and the UI thread's caches keep them before the rows arrive.

#include "desktop/kit/palette.h"
#include "glimra/gfx/prerenderedGlyphs.h"

#include <memory>

namespace vantor::desktop {

struct CommitMarkPictures;

class CommitCellWarmup {
public:
    /** The UI thread: what rows painted with `palette` draw first, and the page's most used fonts. */
    explicit CommitCellWarmup(const Palette& palette);
    ~CommitCellWarmup();

    /**
     * The UI thread: whether its caches still hold what a warm-up for
     * `palette` gave them. They let go of it as other looks and text come.
     */
    static bool isKeptOnThisThread(const Palette& palette);

    /** A worker: renders the next slice of a few milliseconds; true once all is rendered. */
    bool renderSome();
    /** The UI thread, once all is rendered: its caches keep the next slice of what they lack; true once all is kept. */
    bool adoptSome();

private:
    Palette m_palette;
    glimra::gfx::PrerenderedGlyphs m_glyphs;
    std::shared_ptr<CommitMarkPictures> m_marks;
};

} // namespace vantor::desktop
