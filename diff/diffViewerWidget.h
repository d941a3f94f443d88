#pragma once

#include "diff/diffFile.h"
#include "diff/diffRow.h"
#include "diff/diffShape.h"
#include "diff/diffViewerColors.h"
#include "diff/preparedDiff.h"
#include "diff/wordDiff.h"

#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/widget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace glimra::ui {
struct ElidedText;
}

namespace vantor::diff {

/**
 * Shows one DiffFile side by side: the old version left, the new one right,
 * each with a line-number gutter, and a middle column between them. In band
 * mode (0, the default) coloured bands join each block of removed lines to the
 * block of added lines that replaced it; in word mode (1) the middle is a
 * one-pixel divider and the changed words of paired lines are highlighted.
 *
 * Where the two sides would be too narrow to show the file's changes (see
 * DiffShape), the viewer shows it unified instead: both gutters on the left,
 * then one text column as wide as the rest, each removed line on a row of its
 * own above the added lines that replaced it. The layout follows the width,
 * and with it the number of rows: a host sizes the viewer by heightAt(width).
 *
 * A read-only display: no input, no selection, no scrolling of its own. Row i
 * is painted at y = i × rowHeight() from the widget's top; the host sizes the
 * widget to contentHeight() inside a scroll area, which moves and clips it,
 * and only the rows inside the painted rectangle are drawn. Texts are drawn in
 * the monospace family, what it lacks (Chinese, say) in the window's font
 * fallback, without wrapping: a line wider than its column shows its
 * beginning, simple text cut off at the column's edge, a line of complex text
 * (right to left, shaped, or mixing directions) elided to its longest
 * beginning that fits, in its own direction, with an ellipsis; a tab reaches
 * the next stop of four columns from the line's start and no other control
 * character is drawn (see printableLine): fonts draw them as boxes. The rows
 * keep git's bytes. UI thread only.
 */
class DiffViewerWidget : public glimra::ui::Widget {
public:
    enum ViewMode : std::int32_t { Bands = 0, WordHighlights = 1 };
    enum class Layout { SideBySide, Unified };

    DiffViewerWidget();
    ~DiffViewerWidget() override;

    /** Shows `file` (the host moves its parsed file in) and repaints; the geometry stays. */
    void setDiff(DiffFile file);
    /** The same for a file whose rows were built elsewhere (prepareDiff on a worker): nothing is built here. */
    void setDiff(PreparedDiff diff);
    /** Copies the look; rebuilds the font and row height. Hosts call it before setDiff. */
    void setColors(const DiffViewerColors& colors);
    void setViewMode(std::int32_t mode);

    const DiffFile& diff() const { return m_file; }
    const DiffViewerColors& colors() const { return m_colors; }
    std::int32_t viewMode() const { return m_viewMode; }
    const std::vector<DiffRow>& rows() const { return m_rows; }
    const DiffShape& shape() const { return m_shape; }
    std::int32_t rowHeight() const { return m_rowHeight; }
    /** The width of one text column of the monospace font. */
    float columnWidth() const { return m_columnWidth; }

    /** The layout shown at the viewer's width (side by side before it has one). */
    Layout layout() const { return layoutAt(width()); }
    Layout layoutAt(std::int32_t width) const { return layoutFor(m_shape, width); }
    /** The layout of a file of that shape at `width`, in this viewer's colours, font and mode. */
    Layout layoutFor(const DiffShape& shape, std::int32_t width) const;
    /** The rows at the viewer's width × rowHeight(); 0 for a diff without rows. */
    std::int32_t contentHeight() const { return heightAt(width()); }
    std::int32_t heightAt(std::int32_t width) const { return heightFor(m_shape, width); }
    /** How tall a viewer like this one shows a file of that shape at `width`, before any diff is set. */
    std::int32_t heightFor(const DiffShape& shape, std::int32_t width) const;
    /** Rows × rowHeight(), saturating at the largest int. */
    std::int32_t heightOfRows(std::size_t rows) const;
    /** Whether the word comparison of a row has run (it runs only for rows painted in word mode). */
    bool hasWordDiff(std::size_t row) const { return m_wordDiffs.contains(row); }

    /** {0, contentHeight()}. */
    glimra::ui::Size preferredSize() const override;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    // One run of consecutive change rows: its old lines lead its first `oldRows` rows, its new lines the first `newRows`.
    struct ChangeBlock {
        std::size_t first = 0;
        std::size_t end = 0;
        std::size_t oldRows = 0;
        std::size_t newRows = 0;
    };
    struct Columns;
    // A row of the unified layout: a whole DiffRow (context, hunk header) or one side of a change row.
    struct UnifiedRow {
        enum Side : std::uint8_t { Whole, Old, New };
        std::uint32_t row = 0;
        Side side = Whole;
    };

    void updateMetrics();
    /** After m_rows changed: finds the change blocks, forgets the word comparisons and shown texts. */
    void takeRows();
    void fillWordDiffs(std::size_t first, std::size_t last);
    void fillShownTexts(std::size_t first, std::size_t last);

    Columns columns() const;
    float baseline(std::size_t row) const;
    void paintRow(glimra::gfx::Canvas& canvas, const Columns& columns, std::size_t row);
    void paintLineNumber(glimra::gfx::Canvas& canvas, std::int32_t gutterX, float baseline, std::int32_t number);
    /** Draws `text` from byte `lead` on, after an ellipsis when it leaves some out (see hiddenLead). */
    void paintText(glimra::gfx::Canvas& canvas, std::int32_t columnX, std::int32_t columnWidth, float baseline,
        std::string_view text, std::uint32_t colour, std::size_t lead = 0);
    void paintSpans(glimra::gfx::Canvas& canvas, std::int32_t columnX, std::int32_t columnWidth, float top,
        float baseline, const std::vector<WordDiffSpan>& spans, std::int32_t changedKind, std::uint32_t highlight,
        std::uint32_t textColour, std::size_t lead = 0);
    /**
     * What a text column `columnWidth` wide shows of a line of complex text
     * wider than it (`visible` is the part of it that reaches the column's
     * edge): its longest beginning that fits between the paddings, in the
     * line's direction, with an ellipsis. None for a line that fits, or whose
     * simple text the column's edge cuts.
     */
    std::optional<glimra::ui::ElidedText> elidedLine(std::string_view text, std::string_view visible,
        std::int32_t columnWidth) const;
    void paintBands(glimra::gfx::Canvas& canvas, const Columns& columns, const glimra::ui::Rect& dirty);
    void paintHunkHeader(glimra::gfx::Canvas& canvas, std::size_t row, float top, float baseline);
    void paintUnified(glimra::gfx::Canvas& canvas, const glimra::ui::Rect& dirty);
    void paintUnifiedRow(glimra::gfx::Canvas& canvas, std::size_t index);
    /**
     * How many bytes of a changed line's shown text to leave out at its start
     * so that its change shows in a text column that wide: 0 when it shows as
     * it is. A long line changed far to the right then shows from a little
     * before its change, after an ellipsis. Only paired change rows are cut.
     */
    std::size_t hiddenLead(std::size_t row, std::int32_t columnWidth) const;
    /** The text a row draws for a side (tabs expanded, control characters dropped) once fillShownTexts saw it. */
    std::string_view shownText(std::size_t row, UnifiedRow::Side side) const;

    DiffFile m_file;
    std::int32_t m_viewMode = Bands;
    DiffViewerColors m_colors;
    std::vector<DiffRow> m_rows;
    // By row, filled lazily in word mode for the rows painted: no per-row
    // storage for the rows never compared (all of them in band mode).
    // Their span texts are shown as drawn: tabs expanded at the line's columns.
    std::unordered_map<std::size_t, WordDiff> m_wordDiffs;
    // What a row draws in place of a text of its own that holds a tab or a
    // control character; filled for the rows painted, kept for the next frames.
    struct ShownTexts {
        std::optional<std::string> oldText; // a hunk header row's header
        std::optional<std::string> newText;
    };
    std::unordered_map<std::size_t, ShownTexts> m_shownTexts;
    std::vector<bool> m_shownChecked; // by row: whether m_shownTexts was filled for it
    std::vector<ChangeBlock> m_blocks;                // in row order
    DiffShape m_shape;
    std::vector<UnifiedRow> m_unifiedRows; // the rows of the unified layout, top to bottom
    glimra::gfx::ScaledFont m_font;
    glimra::gfx::FontMetrics m_metrics;
    std::int32_t m_rowHeight = 0;
    float m_columnWidth = 1;
};

} // namespace vantor::diff
