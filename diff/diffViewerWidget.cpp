/*
 * Paints a diff side by side or unified, with a block's removed lines above its added ones.
 * Setting a diff stores its rows and shape, drops the cached texts and derives the change blocks
 * and the unified row list. Painting picks the layout from the current width, finds the rows under
 * the dirty rectangle by dividing by the fixed row height, fills the caches for them and then
 * draws. The drawing methods just look the caches up, so filling has to come first. Both caches
 * are keyed by index into m_rows, in the unified layout too.
 */
#include "diff/diffViewerWidget.h"

#include "common/textHelpers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/gfx/path.h"
#include "glimra/ui/caretGeometry.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/fallbackText.h"
#include "glimra/ui/font.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textLines.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vantor::diff {

using glimra::gfx::Canvas;
using glimra::gfx::Paint;
using glimra::gfx::RectF;

namespace {

// Diff text is always the monospace family, whatever the user's UI font.
glimra::ui::Font diffFont(float size)
{
    return glimra::ui::Font("JetBrainsMono", 400, 0, size);
}

void fill(Canvas& canvas, const RectF& rect, std::uint32_t colour, bool antiAlias = false)
{
    Paint paint(colour);
    paint.setAntiAlias(antiAlias);
    canvas.drawRect(rect, paint);
}

/**
 * The part of `text` that can show within `width` pixels: measured a chunk at
 * a time, so a minified megabyte line costs what fits on screen. Chunks end
 * where a grapheme cluster starts, as the whole text would be laid out.
 */
struct VisiblePrefix {
    std::string_view text;
    float advance = 0;
};

// The result usually runs past the width, because whole chunks are taken until the advance exceeds
// it; callers clip the rest. With 7 pixel characters a chunk of 64 ASCII bytes is 448 pixels, so a
// width of 349 takes one chunk and a width of 500 takes two. A negative width gives an empty
// prefix.
VisiblePrefix visiblePrefix(std::string_view text, const glimra::gfx::ScaledFont& font, float width)
{
    constexpr std::size_t chunk = 64;
    VisiblePrefix prefix;
    std::size_t pos = 0;
    while (pos < text.size() && prefix.advance <= width) {
        std::size_t end = std::min(text.size(), pos + chunk);
        // A UTF-8 character has at most three continuation bytes, so the step is bounded even when
        // malformed text holds a long run of them.
        for (int extra = 0; extra < 3 && end < text.size() && vantor::isUtf8ContinuationByte(text[end]); ++extra)
            ++end;
        if (end < text.size() && !glimra::ui::isGraphemeBoundary(text, end))
            end = glimra::ui::nextGraphemeBoundary(text, end); // a letter keeps its marks, an emoji its sequence
        prefix.advance += glimra::ui::advanceWithFallback(text.substr(pos, end - pos), font);
        pos = end;
    }
    prefix.text = text.substr(0, pos);
    return prefix;
}

// Code commented in Chinese, names in Cyrillic: what the monospace face lacks
// comes from the window's font fallback, as everywhere else.
void drawText(Canvas& canvas, std::string_view text, float x, float baseline, const glimra::gfx::ScaledFont& font,
    const Paint& paint)
{
    canvas.drawTextBlob(glimra::ui::layoutWithFallback(text, font).blob, x, baseline, paint);
}

// Limits drawing to one text column (its full height) while it lives.
class ColumnClip {
public:
    ColumnClip(Canvas& canvas, std::int32_t x, std::int32_t width)
        : m_canvas(canvas)
    {
        // The vertical limits come from the clip already in force, so that only the horizontal
        // range is narrowed.
        const RectF bounds = canvas.localClipBounds();
        m_canvas.save();
        m_canvas.clipRect(RectF { float(x), bounds.top, float(x + width), bounds.bottom });
    }
    ~ColumnClip() { m_canvas.restore(); }
    ColumnClip(const ColumnClip&) = delete;
    ColumnClip& operator=(const ColumnClip&) = delete;

private:
    Canvas& m_canvas;
};

// Stands for the start of a line left out so that its change shows.
constexpr std::string_view ellipsis = "\u2026";

// Returns nothing when the text can be drawn as it is, which spares a second copy of ordinary
// lines. Callers then fall back to the row's own text through shownOr.
std::optional<std::string> shownIfChanged(std::string_view text)
{
    if (glimra::ui::isPrintableLine(text))
        return std::nullopt;
    return glimra::ui::printableLine(text);
}

std::size_t codePoints(std::string_view text)
{
    return std::size_t(std::ranges::count_if(text, [](char byte) { return !vantor::isUtf8ContinuationByte(byte); }));
}

// The spans of a line are drawn one after another: each goes on from the
// columns of those before it, so a tab in a later span reaches the line's stops.
void showSpans(std::vector<WordDiffSpan>& spans, std::string_view line)
{
    if (glimra::ui::isPrintableLine(line))
        return;
    std::size_t column = 0;
    for (WordDiffSpan& span : spans) {
        // The start column matters only modulo the tab stop, as stops repeat. With stops every
        // four columns, a span that follows six columns starts at column 2, and a leading tab
        // there is two columns wide.
        span.text = glimra::ui::printableLine(span.text, int(column % glimra::ui::tabStopColumns));
        // Counted after the replacement, when tabs are already spaces and a code point stands for
        // one column.
        column += codePoints(span.text);
    }
}

std::string_view shownOr(const std::optional<std::string>& shown, std::string_view own)
{
    return shown ? std::string_view(*shown) : own;
}

} // namespace

// Column layout from the widget's width: gutter, text, middle, gutter, text;
// any odd pixel goes to the new text column.
struct DiffViewerWidget::Columns {
    std::int32_t gutter = 0;
    std::int32_t middle = 0;
    std::int32_t oldText = 0; // the old gutter starts at 0
    std::int32_t textWidth = 0;
    std::int32_t middleX = 0;
    std::int32_t newGutterX = 0;
    std::int32_t newTextX = 0;
    std::int32_t newTextWidth = 0;
    std::int32_t width = 0;
};

DiffViewerWidget::DiffViewerWidget()
{
    updateMetrics();
}

DiffViewerWidget::~DiffViewerWidget() = default;

// Goes through the other overload, so both ways of setting a diff leave the widget in the same
// state.
void DiffViewerWidget::setDiff(DiffFile file)
{
    setDiff(prepareDiff(std::move(file)));
}

void DiffViewerWidget::setDiff(PreparedDiff diff)
{
    m_file = std::move(diff.file);
    m_rows = std::move(diff.rows);
    // Rows and shape must both be in place before takeRows, which walks the rows and reserves the
    // unified list by the shape's count.
    m_shape = diff.shape;
    takeRows();
    update();
}

void DiffViewerWidget::setColors(const DiffViewerColors& colors)
{
    m_colors = colors;
    // Font size and row padding are part of the colours, so the row height and column width are
    // measured again after the copy and before the repaint.
    updateMetrics();
    update();
}

// The caches survive a change of mode, since they depend on the rows alone. The layout may still
// flip, because the middle column is bandWidth wide in band mode and one pixel wide otherwise.
void DiffViewerWidget::setViewMode(std::int32_t mode)
{
    m_viewMode = mode;
    update();
}

std::int32_t DiffViewerWidget::heightOfRows(std::size_t rows) const
{
    // Multiplied in 64 bits and capped: at 20 pixels a row, a little over 107 million rows would
    // already exceed a 32-bit height.
    const std::int64_t height = std::int64_t(rows) * m_rowHeight;
    return std::int32_t(std::min<std::int64_t>(height, std::numeric_limits<std::int32_t>::max()));
}

glimra::ui::Size DiffViewerWidget::preferredSize() const
{
    return { 0, contentHeight() };
}

void DiffViewerWidget::updateMetrics()
{
    // Everything below is derived from this font, so it must be replaced first. With ascent -11.2,
    // descent 3.3 and a padding of 2, the text height of 14.5 rounds up to 15 and the row height
    // is 19. Being whole, it lets positions be turned into row indexes by integer division.
    m_font = diffFont(m_colors.fontSize).toScaledFont();
    m_metrics = m_font.metrics();
    // A font without a face, or a negative padding, must not give rows of no height.
    m_rowHeight = std::max(1, int(std::ceil(m_metrics.descent - m_metrics.ascent)) + 2 * m_colors.rowPadding);
    // The face is monospace, so one digit gives the width of a column. The floor of 1 keeps the
    // divisions in layoutFor and hiddenLead from dividing by zero.
    m_columnWidth = std::max(1.0f, m_font.measureText("0"));
}

// Compares the columns that fit in one side with the columns the shape asks for. At width 800 with
// 44 pixel gutters, a 1 pixel middle and a padding of 6, a side has (800 - 1 - 88) / 2 - 6 = 349
// pixels. At 7 pixels a column that is about 49.9, enough for a shape that wants 40, so the layout
// is side by side.
DiffViewerWidget::Layout DiffViewerWidget::layoutFor(const DiffShape& shape, std::int32_t width) const
{
    if (width <= 0)
        return Layout::SideBySide; // not laid out yet
    const std::int32_t middle = m_viewMode == Bands ? m_colors.bandWidth : 1;
    const std::int32_t side = (width - middle - 2 * m_colors.gutterWidth) / 2 - m_colors.textPadding;
    // A shape of empty lines wants 0 columns; the comparison below raises that to 1, so a width
    // without room for any text gives the unified layout.
    const float columns = std::max(0, side) / m_columnWidth;
    // A file of short lines stays side by side in a narrow viewer, as long as a side shows them.
    return columns >= float(std::max(shape.sideColumnsWanted, 1)) ? Layout::SideBySide : Layout::Unified;
}

// Needs the shape alone, not the rows, but the answer also depends on the current colours and view
// mode. A height asked for before those are set may not match what is painted later.
std::int32_t DiffViewerWidget::heightFor(const DiffShape& shape, std::int32_t width) const
{
    return heightOfRows(layoutFor(shape, width) == Layout::SideBySide ? shape.sideBySideRows : shape.unifiedRows);
}

// Rebuilds everything derived from m_rows. The caches are keyed by row index, so entries left from
// the previous diff would show its texts on the new rows.
void DiffViewerWidget::takeRows()
{
    m_wordDiffs.clear();
    m_shownTexts.clear();
    m_shownChecked.assign(m_rows.size(), false);
    m_blocks.clear();
    for (std::size_t i = 0; i < m_rows.size();) {
        if (m_rows[i].kind != DiffRow::Change) {
            ++i;
            continue;
        }
        // A block is a maximal run of change rows, and end is one past its last. Hunk headers and
        // context rows break the run, so a block stays within one hunk.
        ChangeBlock block { .first = i };
        for (; i < m_rows.size() && m_rows[i].kind == DiffRow::Change; ++i) {
            block.oldRows += m_rows[i].hasOld;
            block.newRows += m_rows[i].hasNew;
        }
        block.end = i;
        m_blocks.push_back(block);
    }
    // Unified: a block's removed lines, then its added lines, as git prints them.
    m_unifiedRows.clear();
    m_unifiedRows.reserve(m_shape.unifiedRows);
    auto block = m_blocks.begin();
    for (std::size_t i = 0; i < m_rows.size();) {
        if (block == m_blocks.end() || i < block->first) {
            m_unifiedRows.push_back({ std::uint32_t(i), UnifiedRow::Whole });
            ++i;
            continue;
        }
        // Counting from the block's first row works because buildDiffRows fills both sides from
        // the top of a run. Three removed lines and one added line at rows 5 to 7 give rows 5, 6,
        // 7 as Old and then row 5 as New, four unified rows in all.
        for (std::size_t k = 0; k < block->oldRows; ++k)
            m_unifiedRows.push_back({ std::uint32_t(block->first + k), UnifiedRow::Old });
        for (std::size_t k = 0; k < block->newRows; ++k)
            m_unifiedRows.push_back({ std::uint32_t(block->first + k), UnifiedRow::New });
        i = block->end;
        ++block;
    }
}

// Compares just the rows about to be painted and keeps each result until the next diff, so
// scrolling back costs nothing. Both bounds are inclusive. Rows with one side are skipped, having
// nothing to compare with.
void DiffViewerWidget::fillWordDiffs(std::size_t first, std::size_t last)
{
    for (std::size_t i = first; i <= last; ++i) {
        const DiffRow& row = m_rows[i];
        if (row.kind != DiffRow::Change || !row.hasOld || !row.hasNew || m_wordDiffs.contains(i))
            continue;
        // Compared as git gives the lines: a tab that became spaces is a change.
        WordDiff words = computeWordDiff(row.oldText, row.newText);
        showSpans(words.oldSpans, row.oldText);
        showSpans(words.newSpans, row.newText);
        m_wordDiffs.emplace(i, std::move(words));
    }
}

void DiffViewerWidget::fillShownTexts(std::size_t first, std::size_t last)
{
    for (std::size_t i = first; i <= last; ++i) {
        // The flag is needed beside the map: most rows may need no replacement and leave no entry,
        // and without it they would be scanned again on every paint.
        if (m_shownChecked[i])
            continue;
        m_shownChecked[i] = true;
        const DiffRow& row = m_rows[i];
        ShownTexts shown;
        if (row.kind == DiffRow::HunkHeader) {
            // A header has a single text, which is kept in the old slot; shownText reads it back
            // from there.
            shown.oldText = shownIfChanged(row.headerText);
        } else {
            shown.oldText = shownIfChanged(row.oldText);
            shown.newText = shownIfChanged(row.newText);
        }
        if (shown.oldText || shown.newText)
            m_shownTexts.emplace(i, std::move(shown));
    }
}

DiffViewerWidget::Columns DiffViewerWidget::columns() const
{
    Columns c;
    c.width = width();
    c.gutter = m_colors.gutterWidth;
    c.middle = m_viewMode == Bands ? m_colors.bandWidth : 1;
    // With width 800, gutters of 44 and a middle of 1 this is 355: the middle starts at 399, the
    // new gutter at 400 and the new text at 444, which leaves 356 for the new text.
    c.textWidth = std::max(0, (c.width - c.middle - 2 * c.gutter) / 2);
    c.oldText = c.gutter;
    c.middleX = c.gutter + c.textWidth;
    c.newGutterX = c.middleX + c.middle;
    c.newTextX = c.newGutterX + c.gutter;
    c.newTextWidth = std::max(0, c.width - c.newTextX);
    return c;
}

// Centres the text height in the row and steps up by the descent. For a row of 19, a text height
// of 14.5 and a descent of 3.3, the baseline lies 13.45 pixels below the row's top. The argument
// is the position on screen, which in the unified layout is not the index into m_rows.
float DiffViewerWidget::baseline(std::size_t row) const
{
    const float top = float(row) * float(m_rowHeight);
    return top + (float(m_rowHeight) + m_metrics.height()) * 0.5f - m_metrics.descent;
}

void DiffViewerWidget::paint(Canvas* canvas, const glimra::ui::Rect& dirty)
{
    // Without rows nothing is painted, the background included.
    if (m_rows.empty() || !canvas)
        return;
    const Columns layout = columns();
    // The dirty part only: a long diff's full height can lie beyond what the rasteriser takes.
    const glimra::ui::Rect area = dirty.intersected(localRect());
    fill(*canvas, RectF { float(area.left), float(area.top), float(area.right), float(area.bottom) },
        m_colors.background);

    // Leaves before the middle column is drawn: the unified layout has neither bands nor divider,
    // whatever the view mode.
    if (layoutAt(width()) == Layout::Unified) {
        paintUnified(*canvas, dirty);
        return;
    }
    const std::int64_t rowCount = std::int64_t(m_rows.size());
    // The last row is rounded up, so it may be one beyond the dirty area but never short of it:
    // with rows of 19 and a bottom of 40, rows 0 to 3 are painted although row 3 starts at 57. The
    // sum is 64-bit because the bottom may lie near the 32-bit limit.
    const std::int64_t first = std::max<std::int64_t>(0, dirty.top / m_rowHeight);
    const std::int64_t last
        = std::min<std::int64_t>((std::int64_t(dirty.bottom) + m_rowHeight - 1) / m_rowHeight, rowCount - 1);
    if (first <= last) {
        fillShownTexts(std::size_t(first), std::size_t(last));
        if (m_viewMode == WordHighlights)
            fillWordDiffs(std::size_t(first), std::size_t(last));
        for (std::int64_t row = first; row <= last; ++row)
            paintRow(*canvas, layout, std::size_t(row));
    }

    // Comes after the rows, because hunk headers fill the full width and would otherwise cover the
    // divider or the bands.
    if (m_viewMode == Bands)
        paintBands(*canvas, layout, dirty);
    else
        fill(*canvas, RectF { float(layout.middleX), float(dirty.top), float(layout.middleX + 1), float(dirty.bottom) },
            m_colors.divider);
}

void DiffViewerWidget::paintRow(Canvas& canvas, const Columns& c, std::size_t index)
{
    const DiffRow& row = m_rows[index];
    const float top = float(index) * float(m_rowHeight);
    const float bottom = top + float(m_rowHeight);
    const float base = baseline(index);
    // Stands in for rows without an entry in m_shownTexts; both of its texts are unset, so shownOr
    // yields the row's own.
    static const ShownTexts ownTexts;
    const auto replaced = m_shownTexts.find(index);
    const ShownTexts& shown = replaced == m_shownTexts.end() ? ownTexts : replaced->second;

    if (row.kind == DiffRow::HunkHeader) {
        paintHunkHeader(canvas, index, top, base);
        return;
    }

    const bool change = row.kind == DiffRow::Change;
    if (change && row.hasOld)
        fill(canvas, RectF { 0, top, float(c.middleX), bottom }, m_colors.removedBackground);
    if (change && row.hasNew)
        fill(canvas, RectF { float(c.newGutterX), top, float(c.width), bottom }, m_colors.addedBackground);

    if (row.hasOld && row.oldLineNo > 0)
        paintLineNumber(canvas, 0, base, row.oldLineNo);
    if (row.hasNew && row.newLineNo > 0)
        paintLineNumber(canvas, c.newGutterX, base, row.newLineNo);

    // Asked separately for the two sides, since the new column can be a pixel wider and may just
    // fit a change that the old one does not.
    const std::size_t oldLead = hiddenLead(index, c.textWidth);
    const std::size_t newLead = hiddenLead(index, c.newTextWidth);
    const auto compared = m_wordDiffs.find(index);
    // The mode is tested as well as the entry, because comparisons made in word mode stay cached
    // after switching to another.
    if (m_viewMode == WordHighlights && change && row.hasOld && row.hasNew && compared != m_wordDiffs.end()) {
        const WordDiff& words = compared->second;
        paintSpans(canvas, c.oldText, c.textWidth, top, base, words.oldSpans, WordDiffSpan::Removed,
            m_colors.removedWordHighlight, m_colors.removedText, oldLead);
        paintSpans(canvas, c.newTextX, c.newTextWidth, top, base, words.newSpans, WordDiffSpan::Added,
            m_colors.addedWordHighlight, m_colors.addedText, newLead);
        return;
    }
    const std::string_view oldText = shownOr(shown.oldText, row.oldText);
    const std::string_view newText = shownOr(shown.newText, row.newText);
    if (row.hasOld && !oldText.empty())
        paintText(canvas, c.oldText, c.textWidth, base, oldText, change ? m_colors.removedText : m_colors.contextText,
            oldLead);
    if (row.hasNew && !newText.empty())
        paintText(canvas, c.newTextX, c.newTextWidth, base, newText, change ? m_colors.addedText : m_colors.contextText,
            newLead);
}

// Returns how many bytes to leave out at the start of a paired line so that its change is in view.
// The count never goes past the first difference, where both texts are still equal byte for byte,
// so the one offset suits the old and the new text alike.
std::size_t DiffViewerWidget::hiddenLead(std::size_t row, std::int32_t columnWidth) const
{
    const DiffRow& diffRow = m_rows[row];
    if (diffRow.kind != DiffRow::Change || !diffRow.hasOld || !diffRow.hasNew)
        return 0;
    const std::string_view oldText = shownText(row, UnifiedRow::Old);
    const std::string_view newText = shownText(row, UnifiedRow::New);
    // The shown texts have a column per code point: tabs are expanded, control characters gone.
    // Counted no further than needed: a line may be a megabyte long.
    const auto columnsTo = [](std::string_view text, std::size_t end, std::int32_t enough) {
        std::int32_t columns = 0;
        for (std::size_t i = 0; i < std::min(end, text.size()) && columns < enough; ++i)
            columns += !vantor::isUtf8ContinuationByte(text[i]);
        return columns;
    };
    constexpr std::int32_t all = std::numeric_limits<std::int32_t>::max();
    std::size_t differ = std::size_t(std::ranges::mismatch(oldText, newText).in1 - oldText.begin());
    // The first differing byte can lie inside a character, as two letters may share a lead byte;
    // the change then starts at that character's first byte.
    while (differ > 0 && differ < oldText.size() && vantor::isUtf8ContinuationByte(oldText[differ]))
        --differ;
    const std::int32_t start = columnsTo(oldText, differ, all);
    const std::int32_t wanted = start + changeColumnsShown;
    const std::int32_t end = std::min(
        std::max(columnsTo(oldText, oldText.size(), wanted), columnsTo(newText, newText.size(), wanted)), wanted);
    // Take a change at column 100 in long lines and 49 visible columns. The part wanted ends at
    // column 108, which does not fit, so 100 - max(2, 49 / 4) = 88 columns are left out and the
    // change begins 12 columns after the ellipsis.
    const std::int32_t visible = std::int32_t(float(std::max(0, columnWidth - m_colors.textPadding)) / m_columnWidth);
    if (end <= visible)
        return 0;
    // Some columns before the change stay, for context; the ellipsis takes the first of them.
    const std::int32_t skipped = start - std::max(2, visible / 4);
    if (skipped <= 0)
        return 0;
    std::size_t lead = 0;
    // Turns the column count into a byte offset, stopping at the first byte of the character in
    // column skipped, so no character is split.
    for (std::int32_t columns = 0; lead < differ; ++lead) {
        if (!vantor::isUtf8ContinuationByte(oldText[lead]) && columns++ == skipped)
            break;
    }
    return lead;
}

// Serves both layouts: row is the index into m_rows, while top and base come from the position on
// screen. The clip keeps a long header, measured in whole chunks, within its band.
void DiffViewerWidget::paintHunkHeader(Canvas& canvas, std::size_t row, float top, float base)
{
    const RectF band { 0, top, float(width()), top + float(m_rowHeight) };
    fill(canvas, band, m_colors.hunkBackground);
    canvas.save();
    canvas.clipRect(band);
    Paint paint(m_colors.hunkText);
    paint.setAntiAlias(true);
    const auto visible = visiblePrefix(shownText(row, UnifiedRow::Whole), m_font, float(width()));
    drawText(canvas, visible.text, float(m_colors.textPadding), base, m_font, paint);
    canvas.restore();
}

// Expects fillShownTexts to have covered the row; before that it returns the raw text. Whole reads
// the old side, which for a context row equals the new one. The view points into m_rows or
// m_shownTexts and must not be kept past a change to them.
std::string_view DiffViewerWidget::shownText(std::size_t row, UnifiedRow::Side side) const
{
    const DiffRow& diffRow = m_rows[row];
    const auto replaced = m_shownTexts.find(row);
    if (diffRow.kind == DiffRow::HunkHeader)
        return replaced == m_shownTexts.end() ? std::string_view(diffRow.headerText)
                                              : shownOr(replaced->second.oldText, diffRow.headerText);
    const bool newSide = side == UnifiedRow::New;
    const std::string& own = newSide ? diffRow.newText : diffRow.oldText;
    if (replaced == m_shownTexts.end())
        return own;
    return shownOr(newSide ? replaced->second.newText : replaced->second.oldText, own);
}

void DiffViewerWidget::paintUnified(Canvas& canvas, const glimra::ui::Rect& dirty)
{
    const std::int64_t rowCount = std::int64_t(m_unifiedRows.size());
    const std::int64_t first = std::max<std::int64_t>(0, dirty.top / m_rowHeight);
    const std::int64_t last
        = std::min<std::int64_t>((std::int64_t(dirty.bottom) + m_rowHeight - 1) / m_rowHeight, rowCount - 1);
    if (first > last)
        return;
    // A block's old lines come before its new ones: the rows shown reach back to its start.
    std::size_t low = m_unifiedRows[std::size_t(first)].row;
    std::size_t high = low;
    for (std::int64_t i = first; i <= last; ++i) {
        low = std::min<std::size_t>(low, m_unifiedRows[std::size_t(i)].row);
        high = std::max<std::size_t>(high, m_unifiedRows[std::size_t(i)].row);
    }
    fillShownTexts(low, high);
    if (m_viewMode == WordHighlights)
        fillWordDiffs(low, high);
    for (std::int64_t i = first; i <= last; ++i)
        paintUnifiedRow(canvas, std::size_t(i));
}

void DiffViewerWidget::paintUnifiedRow(Canvas& canvas, std::size_t index)
{
    const UnifiedRow unified = m_unifiedRows[index];
    const DiffRow& row = m_rows[unified.row];
    const float top = float(index) * float(m_rowHeight);
    const float base = baseline(index);
    if (row.kind == DiffRow::HunkHeader) {
        paintHunkHeader(canvas, unified.row, top, base);
        return;
    }
    const std::int32_t gutter = m_colors.gutterWidth;
    // Both gutters stand side by side at the left, old numbers first, and the text takes all the
    // remaining width. A change hidden in a half-width column may therefore need no cut here.
    const std::int32_t textX = 2 * gutter;
    const std::int32_t textWidth = std::max(0, width() - textX);
    if (unified.side == UnifiedRow::Whole) {
        if (row.oldLineNo > 0)
            paintLineNumber(canvas, 0, base, row.oldLineNo);
        if (row.newLineNo > 0)
            paintLineNumber(canvas, gutter, base, row.newLineNo);
        paintText(canvas, textX, textWidth, base, shownText(unified.row, UnifiedRow::Whole), m_colors.contextText);
        return;
    }
    const bool old = unified.side == UnifiedRow::Old;
    fill(canvas, RectF { 0, top, float(width()), top + float(m_rowHeight) },
        old ? m_colors.removedBackground : m_colors.addedBackground);
    if (const std::int32_t number = old ? row.oldLineNo : row.newLineNo; number > 0)
        paintLineNumber(canvas, old ? 0 : gutter, base, number);
    const std::uint32_t colour = old ? m_colors.removedText : m_colors.addedText;
    // An entry exists only for rows with both sides, so finding one is enough to know that the
    // line was paired.
    if (const auto compared = m_wordDiffs.find(unified.row); m_viewMode == WordHighlights && compared != m_wordDiffs.end()) {
        const std::size_t lead = hiddenLead(unified.row, textWidth);
        if (old)
            paintSpans(canvas, textX, textWidth, top, base, compared->second.oldSpans, WordDiffSpan::Removed,
                m_colors.removedWordHighlight, colour, lead);
        else
            paintSpans(canvas, textX, textWidth, top, base, compared->second.newSpans, WordDiffSpan::Added,
                m_colors.addedWordHighlight, colour, lead);
        return;
    }
    const std::string_view text = shownText(unified.row, unified.side);
    if (!text.empty())
        paintText(canvas, textX, textWidth, base, text, colour, hiddenLead(unified.row, textWidth));
}

void DiffViewerWidget::paintLineNumber(Canvas& canvas, std::int32_t gutterX, float base, std::int32_t number)
{
    const std::string text = std::to_string(number);
    Paint paint(m_colors.lineNumberText);
    paint.setAntiAlias(true);
    // Right-aligned, ending 4 pixels before the gutter's edge: a number 21 pixels wide in a 44
    // pixel gutter starts at 19.
    const float x = float(gutterX + m_colors.gutterWidth) - m_font.measureText(text) - 4;
    canvas.drawText(text, x, base, m_font, paint); // digits: the monospace face has them
}

void DiffViewerWidget::paintText(Canvas& canvas, std::int32_t columnX, std::int32_t columnWidth, float base,
    std::string_view text, std::uint32_t colour, std::size_t lead)
{
    if (columnWidth <= 0)
        return;
    ColumnClip clip(canvas, columnX, columnWidth);
    Paint paint(colour);
    paint.setAntiAlias(true);
    // Declared outside the branch because text becomes a view of it and is read until the line is
    // drawn.
    std::string cut;
    if (lead > 0) {
        cut = std::string(ellipsis) + std::string(text.substr(std::min(lead, text.size())));
        text = cut;
    }
    const std::string_view shown = visiblePrefix(text, m_font, float(columnWidth - m_colors.textPadding)).text;
    const std::optional<glimra::ui::ElidedText> elided = elidedLine(text, shown, columnWidth);
    drawText(canvas, elided ? std::string_view(elided->shown) : shown, float(columnX + m_colors.textPadding), base,
        m_font, paint);
}

// Returns nothing when the visible part can be drawn as it is and the column clip does the
// cutting. Otherwise the result replaces it, shortened to leave the padding free at both ends.
std::optional<glimra::ui::ElidedText> DiffViewerWidget::elidedLine(std::string_view text, std::string_view visible,
    std::int32_t columnWidth) const
{
    // Simple text reads in one direction from the column's left: the column's edge cuts it where it goes on.
    if (!glimra::ui::needsComplexLayout(visible))
        return std::nullopt;
    const float room = float(columnWidth - 2 * m_colors.textPadding);
    // Equal sizes mean the visible part is the whole line; if it also fits the room, nothing has
    // to be cut.
    if (visible.size() == text.size() && glimra::ui::advanceWithFallback(visible, m_font) <= room)
        return std::nullopt;
    // Cut in its logical order, bidi text would draw a middle piece of a run
    // of the other direction where the column ends: the longest beginning that
    // fits shows instead, in the line's direction, and an ellipsis ends it.
    return glimra::ui::elideShowingKept(text, ellipsis, room, glimra::ui::TextMeasurer(m_font))
        .value_or(glimra::ui::ElidedText {});
}

void DiffViewerWidget::paintSpans(Canvas& canvas, std::int32_t columnX, std::int32_t columnWidth, float top,
    float base, const std::vector<WordDiffSpan>& spans, std::int32_t changedKind, std::uint32_t highlight,
    std::uint32_t textColour, std::size_t lead)
{
    if (columnWidth <= 0)
        return;
    ColumnClip clip(canvas, columnX, columnWidth);
    Paint paint(textColour);
    paint.setAntiAlias(true);
    const float right = float(columnX + columnWidth);
    float x = float(columnX + m_colors.textPadding);
    std::vector<WordDiffSpan> cut;
    // Uses up the lead span by span. With a lead of 5 and spans of 4 and 3 bytes, the first
    // disappears and the second loses one byte. The ellipsis is of kind Same, so it gets no
    // highlight, and it keeps the list from being empty when a cut was made.
    if (lead > 0) {
        cut.push_back({ WordDiffSpan::Same, std::string(ellipsis) });
        for (const WordDiffSpan& span : spans) {
            const std::size_t left = std::min(lead, span.text.size());
            lead -= left;
            if (left < span.text.size())
                cut.push_back({ span.kind, span.text.substr(left) });
        }
    }
    const std::vector<WordDiffSpan>& shownSpans = cut.empty() ? spans : cut;
    if (std::ranges::any_of(shownSpans, [](const WordDiffSpan& span) { return glimra::ui::needsComplexLayout(span.text); })) {
        // Right-to-left and shaped text is laid out as one line, as it reads (a word
        // joins its neighbours, the words of a Hebrew line run right to left); the
        // changed words are highlighted wherever the line draws them.
        std::string line;
        std::vector<std::pair<std::size_t, std::size_t>> changed;
        for (const WordDiffSpan& span : shownSpans) {
            if (span.kind == changedKind)
                changed.emplace_back(line.size(), line.size() + span.text.size());
            line += span.text;
        }
        const std::string_view visible = visiblePrefix(line, m_font, right - x).text;
        const std::optional<glimra::ui::ElidedText> elided = elidedLine(line, visible, columnWidth);
        const std::string_view shown = elided ? std::string_view(elided->shown) : visible;
        const std::size_t keptAt = elided ? elided->keptAt : 0; // where the line's bytes start in what shows
        const std::size_t kept = elided ? elided->kept : visible.size();
        const auto carets = glimra::ui::CaretGeometry::ofText(shown, m_font);
        for (const auto& [from, to] : changed) {
            // Ranges are clamped to the bytes kept and shifted to where those start. With keptAt 3
            // and kept 20, a change over bytes 10 to 25 is highlighted over bytes 13 to 23 of what
            // shows; one starting at 20 or later is skipped.
            if (from >= kept)
                continue;
            // One byte range can give several rectangles, as text of mixed direction may draw its
            // parts apart. They are filled before the text so that the letters stay on top.
            for (const auto& [left, spanRight] : carets.selectionSpans(keptAt + from, keptAt + std::min(to, kept)))
                fill(canvas, RectF { x + left, top, x + spanRight, top + float(m_rowHeight) }, highlight);
        }
        drawText(canvas, shown, x, base, m_font, paint);
        return;
    }
    for (const WordDiffSpan& span : shownSpans) {
        if (x >= right)
            break;
        if (span.text.empty())
            continue;
        // A span is cut short only when its advance already passes the right edge, so the loop
        // ends on the next turn and no later span follows a gap.
        const auto shown = visiblePrefix(span.text, m_font, right - x);
        if (span.kind == changedKind)
            fill(canvas, RectF { x, top, x + shown.advance, top + float(m_rowHeight) }, highlight);
        drawText(canvas, shown.text, x, base, m_font, paint);
        x += shown.advance;
    }
}

void DiffViewerWidget::paintBands(Canvas& canvas, const Columns& c, const glimra::ui::Rect& dirty)
{
    const std::int64_t h = m_rowHeight;
    // Blocks are in row order: start at the first one that does not end above the painted area.
    auto it = std::lower_bound(m_blocks.begin(), m_blocks.end(), std::int64_t(dirty.top),
        [h](const ChangeBlock& block, std::int64_t top) { return std::int64_t(block.end) * h < top; });
    const float left = float(c.middleX);
    const float right = float(c.middleX + c.middle);
    for (; it != m_blocks.end() && std::int64_t(it->first) * h <= dirty.bottom; ++it) {
        const ChangeBlock& block = *it;
        const std::uint32_t colour = block.oldRows == 0 ? m_colors.bandAdded
            : block.newRows == 0                        ? m_colors.bandRemoved
                                                        : m_colors.bandChanged;
        const float top = float(std::int64_t(block.first) * h);
        // The sides share a top and differ in their bottoms. With rows of 19, a block at row 5
        // with three old lines and one new line has its top at 95, its old bottom at 152 and its
        // new bottom at 114, and the curve bends around 133.
        const float newBottom = float(std::int64_t(block.first + block.newRows) * h);
        const float oldBottom = float(std::int64_t(block.first + block.oldRows) * h);
        const float mid = (newBottom + oldBottom) * 0.5f;
        glimra::gfx::Path band;
        // Runs along the top, down the new side and back to the old bottom in an S curve, level at
        // both ends. A side without lines has its bottom at the top, so the band narrows to a
        // point there.
        band.moveTo(left, top).lineTo(right, top).lineTo(right, newBottom).cubicTo(right, mid, left, mid, left, oldBottom).close();
        Paint paint(colour);
        paint.setAntiAlias(true);
        canvas.drawPath(band, paint);
    }
}

} // namespace vantor::diff
