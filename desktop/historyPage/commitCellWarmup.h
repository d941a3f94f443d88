#pragma once

// The repository view's first frame draws the rows and everything around
// them at once: a few thousand glyphs and a score of shaded marks no thread
// has rendered yet, milliseconds of FreeType and Cairo on the UI thread in
// the very frame a user waits for. The page asks for them as it is made (and
// again when it starts loading, should its caches have let them go); workers
// render them while the window is made and git reads the history, a typeface
// each (a face renders one glyph at a time), and the UI thread's caches keep
// them before the window's next frame and the rows arrive.

#include "desktop/history/parsedCommit.h"
#include "desktop/kit/palette.h"
#include "glimra/gfx/prerenderedGlyphs.h"
#include "glimra/gfx/typeface.h"
#include "glimra/ui/textLayoutWarmup.h"

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace vantor::desktop {

struct CommitMarkPictures;
struct CommitRefs;

class CommitCellWarmup {
public:
    /** The UI thread: what rows painted with `palette` and the view around them draw first. */
    explicit CommitCellWarmup(const Palette& palette);
    ~CommitCellWarmup();

    /** A current row not known yet: any row may be. */
    static constexpr std::size_t anyRow = std::numeric_limits<std::size_t>::max();
    /** The UI thread: a warm-up of the glyphs of rows, added to it a few at a time (addRows). */
    static std::unique_ptr<CommitCellWarmup> ofNoRows();
    /**
     * The UI thread: adds the glyphs the text cells of `commits`, shown as
     * rows with the one at `currentRow` current (none past them, any at
     * anyRow), draw and its caches lack, from `firstRow` on until `deadline`
     * (a row at least): text in characters the warm-up for a palette does not
     * render (Chinese, say). The current row is drawn regular too, until the
     * table makes it current. No marks. The row it stopped before.
     */
    std::size_t addRows(std::span<const ParsedCommit> commits, std::size_t currentRow, std::size_t firstRow,
        std::chrono::steady_clock::time_point deadline);
    /** The texts addRows lays out, in the fonts it lays them out in: what a worker can ready their layout for. */
    static std::vector<glimra::ui::TextLayoutWarmup::Text> textsOfRows(std::span<const ParsedCommit> commits,
        std::size_t currentRow);
    /** The labels of a commit that refs point at, else null. */
    using RefsOf = std::function<const CommitRefs*(const PartialSHA1&)>;
    /**
     * The UI thread: as addRows, for the ref badges the message cells of
     * `commits`, `cellWidth` wide, draw, HEAD's at `headRow` (none past
     * them), with the labels `refsOf` gives: branch names in another script, say.
     */
    static std::unique_ptr<CommitCellWarmup> ofBadges(std::span<const ParsedCommit> commits, std::size_t headRow,
        float cellWidth, const RefsOf& refsOf);
    /** The texts ofBadges lays out, and a few more, in the font it lays them out in. */
    static std::vector<glimra::ui::TextLayoutWarmup::Text> textsOfBadges(std::span<const ParsedCommit> commits,
        std::size_t headRow, float cellWidth, const RefsOf& refsOf);
    bool isEmpty() const { return parts() == 0; }

    /**
     * The UI thread: whether its caches still hold what a warm-up for
     * `palette` gave them. They let go of it as other looks and text come.
     */
    static bool isKeptOnThisThread(const Palette& palette);

    /** The parts that render apart: the glyphs of one typeface each, and the marks. */
    std::size_t parts() const { return m_glyphs.size() + (m_withMarks ? 1 : 0); }
    /**
     * A worker: renders the next slice of a few milliseconds of `part`; true
     * once that part is rendered. Different parts may render at once on
     * different threads; one part renders on one thread at a time.
     */
    bool renderSome(std::size_t part);
    /**
     * The UI thread, once every part is rendered: its caches keep what they
     * lack for about `budget`; true once all is kept.
     */
    bool adoptSome(std::chrono::microseconds budget = std::chrono::milliseconds(2));

private:
    CommitCellWarmup(const Palette& palette, bool withMarks);
    /** The glyphs of `typeface`'s part, made on first use. */
    glimra::gfx::PrerenderedGlyphs& glyphsOf(const glimra::gfx::Typeface& typeface);
    /** Asks for the glyphs of `run` drawn at `x` that the calling thread's cache lacks. */
    void requestMissing(const glimra::gfx::TextBlob::Run& run, float x);
    /** Drops the parts that render nothing: most typefaces lack nothing. */
    void dropEmptyParts();

    Palette m_palette;
    bool m_withMarks = true;
    std::vector<glimra::gfx::Typeface> m_typefaces; // of the glyph parts, in order
    std::vector<glimra::gfx::PrerenderedGlyphs> m_glyphs;
    std::shared_ptr<CommitMarkPictures> m_marks;
    std::size_t m_adopting = 0; // the glyph part being handed over
};

} // namespace vantor::desktop
