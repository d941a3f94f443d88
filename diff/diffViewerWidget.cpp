#include "diff/diffViewerWidget.h"

#include "common/textHelpers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/gfx/path.h"
#include "glimra/ui/fallbackText.h"
#include "glimra/ui/font.h"
#include "glimra/ui/textLines.h"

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
 * before a byte that starts a character, as the whole text would be decoded.
 */
struct VisiblePrefix {
    std::string_view text;
    float advance = 0;
};

VisiblePrefix visiblePrefix(std::string_view text, const glimra::gfx::ScaledFont& font, float width)
{
    constexpr std::size_t chunk = 64;
    VisiblePrefix prefix;
    std::size_t pos = 0;
    while (pos < text.size() && prefix.advance <= width) {
        std::size_t end = std::min(text.size(), pos + chunk);
        for (int extra = 0; extra < 3 && end < text.size() && vantor::isUtf8ContinuationByte(text[end]); ++extra)
            ++end;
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
        span.text = glimra::ui::printableLine(span.text, int(column % glimra::ui::tabStopColumns));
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

void DiffViewerWidget::setDiff(DiffFile file)
{
    std::vector<DiffRow> rows = buildDiffRows(file);
    setDiff(PreparedDiff {std::move(file), std::move(rows)});
}

void DiffViewerWidget::setDiff(PreparedDiff diff)
{
    m_file = std::move(diff.file);
    m_rows = std::move(diff.rows);
    takeRows();
    update();
}

void DiffViewerWidget::setColors(const DiffViewerColors& colors)
{
    m_colors = colors;
    updateMetrics();
    update();
}

void DiffViewerWidget::setViewMode(std::int32_t mode)
{
    m_viewMode = mode;
    update();
}

std::int32_t DiffViewerWidget::heightOfRows(std::size_t rows) const
{
    const std::int64_t height = std::int64_t(rows) * m_rowHeight;
    return std::int32_t(std::min<std::int64_t>(height, std::numeric_limits<std::int32_t>::max()));
}

glimra::ui::Size DiffViewerWidget::preferredSize() const
{
    return { 0, contentHeight() };
}

void DiffViewerWidget::updateMetrics()
{
    m_font = diffFont(m_colors.fontSize).toScaledFont();
    m_metrics = m_font.metrics();
    // A font without a face, or a negative padding, must not give rows of no height.
    m_rowHeight = std::max(1, int(std::ceil(m_metrics.descent - m_metrics.ascent)) + 2 * m_colors.rowPadding);
}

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
        ChangeBlock block { .first = i };
        for (; i < m_rows.size() && m_rows[i].kind == DiffRow::Change; ++i) {
            block.oldRows += m_rows[i].hasOld;
            block.newRows += m_rows[i].hasNew;
        }
        block.end = i;
        m_blocks.push_back(block);
    }
}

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
        if (m_shownChecked[i])
            continue;
        m_shownChecked[i] = true;
        const DiffRow& row = m_rows[i];
        ShownTexts shown;
        if (row.kind == DiffRow::HunkHeader) {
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
    c.textWidth = std::max(0, (c.width - c.middle - 2 * c.gutter) / 2);
    c.oldText = c.gutter;
    c.middleX = c.gutter + c.textWidth;
    c.newGutterX = c.middleX + c.middle;
    c.newTextX = c.newGutterX + c.gutter;
    c.newTextWidth = std::max(0, c.width - c.newTextX);
    return c;
}

float DiffViewerWidget::baseline(std::size_t row) const
{
    const float top = float(row) * float(m_rowHeight);
    return top + (float(m_rowHeight) + m_metrics.height()) * 0.5f - m_metrics.descent;
}

void DiffViewerWidget::paint(Canvas* canvas, const glimra::ui::Rect& dirty)
{
    if (m_rows.empty() || !canvas)
        return;
    const Columns layout = columns();
    // The dirty part only: a long diff's full height can lie beyond what the rasteriser takes.
    const glimra::ui::Rect area = dirty.intersected(localRect());
    fill(*canvas, RectF { float(area.left), float(area.top), float(area.right), float(area.bottom) },
        m_colors.background);

    const std::int64_t rowCount = std::int64_t(m_rows.size());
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
    static const ShownTexts ownTexts;
    const auto replaced = m_shownTexts.find(index);
    const ShownTexts& shown = replaced == m_shownTexts.end() ? ownTexts : replaced->second;

    if (row.kind == DiffRow::HunkHeader) {
        const RectF band { 0, top, float(c.width), bottom };
        fill(canvas, band, m_colors.hunkBackground);
        canvas.save();
        canvas.clipRect(band);
        Paint paint(m_colors.hunkText);
        paint.setAntiAlias(true);
        const auto visible = visiblePrefix(shownOr(shown.oldText, row.headerText), m_font, float(c.width));
        drawText(canvas, visible.text, float(m_colors.textPadding), base, m_font, paint);
        canvas.restore();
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

    const auto compared = m_wordDiffs.find(index);
    if (m_viewMode == WordHighlights && change && row.hasOld && row.hasNew && compared != m_wordDiffs.end()) {
        const WordDiff& words = compared->second;
        paintSpans(canvas, c.oldText, c.textWidth, top, base, words.oldSpans, WordDiffSpan::Removed,
            m_colors.removedWordHighlight, m_colors.removedText);
        paintSpans(canvas, c.newTextX, c.newTextWidth, top, base, words.newSpans, WordDiffSpan::Added,
            m_colors.addedWordHighlight, m_colors.addedText);
        return;
    }
    const std::string_view oldText = shownOr(shown.oldText, row.oldText);
    const std::string_view newText = shownOr(shown.newText, row.newText);
    if (row.hasOld && !oldText.empty())
        paintText(canvas, c.oldText, c.textWidth, base, oldText, change ? m_colors.removedText : m_colors.contextText);
    if (row.hasNew && !newText.empty())
        paintText(canvas, c.newTextX, c.newTextWidth, base, newText, change ? m_colors.addedText : m_colors.contextText);
}

void DiffViewerWidget::paintLineNumber(Canvas& canvas, std::int32_t gutterX, float base, std::int32_t number)
{
    const std::string text = std::to_string(number);
    Paint paint(m_colors.lineNumberText);
    paint.setAntiAlias(true);
    const float x = float(gutterX + m_colors.gutterWidth) - m_font.measureText(text) - 4;
    canvas.drawText(text, x, base, m_font, paint); // digits: the monospace face has them
}

void DiffViewerWidget::paintText(Canvas& canvas, std::int32_t columnX, std::int32_t columnWidth, float base,
    std::string_view text, std::uint32_t colour)
{
    if (columnWidth <= 0)
        return;
    ColumnClip clip(canvas, columnX, columnWidth);
    Paint paint(colour);
    paint.setAntiAlias(true);
    const auto shown = visiblePrefix(text, m_font, float(columnWidth - m_colors.textPadding));
    drawText(canvas, shown.text, float(columnX + m_colors.textPadding), base, m_font, paint);
}

void DiffViewerWidget::paintSpans(Canvas& canvas, std::int32_t columnX, std::int32_t columnWidth, float top,
    float base, const std::vector<WordDiffSpan>& spans, std::int32_t changedKind, std::uint32_t highlight, std::uint32_t textColour)
{
    if (columnWidth <= 0)
        return;
    ColumnClip clip(canvas, columnX, columnWidth);
    Paint paint(textColour);
    paint.setAntiAlias(true);
    const float right = float(columnX + columnWidth);
    float x = float(columnX + m_colors.textPadding);
    for (const WordDiffSpan& span : spans) {
        if (x >= right)
            break;
        if (span.text.empty())
            continue;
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
        const float newBottom = float(std::int64_t(block.first + block.newRows) * h);
        const float oldBottom = float(std::int64_t(block.first + block.oldRows) * h);
        const float mid = (newBottom + oldBottom) * 0.5f;
        glimra::gfx::Path band;
        band.moveTo(left, top).lineTo(right, top).lineTo(right, newBottom).cubicTo(right, mid, left, mid, left, oldBottom).close();
        Paint paint(colour);
        paint.setAntiAlias(true);
        canvas.drawPath(band, paint);
    }
}

} // namespace vantor::diff
