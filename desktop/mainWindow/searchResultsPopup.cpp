/*
 * Lays search results out as headed rows, draws them, scrolls them and reports the chosen one
 * through resultChosen. Both ways of setting results end in rebuildRows, which stores each row's
 * top and height in content coordinates, starting at 0 above the first margin. Painting, hit
 * testing and revealing all turn these into view positions with m_scrollOffset, which clampScroll
 * keeps in range. Highlight and hover are indexes into m_rows, so they are reset before the rows
 * are built again.
 */
#include "desktop/mainWindow/searchResultsPopup.h"

#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/mainWindow/fittedTextCache.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/event.h"
#include "glimra/ui/font.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>
#include <cmath>

namespace vantor::desktop {

using glimra::ui::Key;
using glimra::ui::Point;

namespace {

constexpr int margin = 6;
constexpr int headingHeight = 22;
// Room for two lines of text: paint sets their baselines 20 and 40 below the row's top. This
// height is also the unit of a page step.
constexpr int commitRowHeight = 52;
constexpr int refRowHeight = 40;
constexpr int emptyHeight = 44;
// The strip at the right edge that takes presses for the scrollbar; wider than the 4 pixel thumb,
// which makes the thumb easier to hit.
constexpr int scrollbarZone = 14;

struct Group {
    SearchResult::Kind kind;
    const char* heading;
};
// rebuildRows walks this table from the top, so its order is the order on screen. A result whose
// kind has no entry here would get no row.
constexpr Group groups[] = {
    { SearchResult::Kind::Commit, "COMMITS" },
    { SearchResult::Kind::Branch, "BRANCHES" },
    { SearchResult::Kind::Remote, "REMOTES" },
    { SearchResult::Kind::Tag, "TAGS" },
};

glimra::gfx::Paint fillPaint(std::uint32_t color)
{
    glimra::gfx::Paint paint;
    paint.setAntiAlias(true);
    paint.setColor(color);
    return paint;
}

// Expects the ascent as a negative number, upwards from the baseline. Ascent -12 and descent 4
// give a baseline 4 below the centre, so the text spans 8 above it to 8 below it.
float centredBaseline(const glimra::ui::Font& font, float centre)
{
    const auto metrics = glimra::ui::fontMetrics(font);
    return centre - (metrics.ascent + metrics.descent) / 2;
}

} // namespace

SearchResultsPopup::SearchResultsPopup(glimra::ui::Widget* anchor)
    : Popup(anchor, popupWidth, emptyHeight)
{
}

SearchResultsPopup::~SearchResultsPopup() = default;

// Forgetting the query and the kept highlight makes the next showResults with a non-empty query
// start afresh as well. The scroll offset goes back to 0 before rebuildRows, which only clamps it.
void SearchResultsPopup::setResults(std::vector<SearchResult> results)
{
    m_query.clear();
    m_keptHighlight.reset();
    m_results = std::move(results);
    m_highlightedRow = -1;
    m_hoveredRow = -1;
    m_scrollOffset = 0;
    rebuildRows();
    update();
}

void SearchResultsPopup::showResults(const std::string& query, std::vector<SearchResult> results)
{
    if (query != m_query) {
        setResults(std::move(results));
        // Has to follow setResults, which clears m_query; set earlier, it would be lost and each
        // new answer would count as another query.
        m_query = query;
        return;
    }
    // Read before m_results is replaced, since the row's index points into the old list. Without a
    // highlight the kept one from an earlier answer stays, so that its result can still come back.
    if (m_highlightedRow >= 0 && m_highlightedRow < static_cast<int>(m_rows.size())) {
        const Row& row = m_rows[static_cast<std::size_t>(m_highlightedRow)];
        if (row.resultIndex >= 0) {
            const SearchResult& result = m_results[static_cast<std::size_t>(row.resultIndex)];
            m_keptHighlight = KeptHighlight { result.kind, result.target, row.y - m_scrollOffset };
        }
    }
    m_results = std::move(results);
    m_highlightedRow = -1;
    m_hoveredRow = -1; // the rows under the pointer moved; the next move finds its row
    rebuildRows();      // keeps the scroll position, clamped
    // A result missing from this answer (a history streamed anew) is highlighted again when it is back.
    for (std::size_t i = 0; m_keptHighlight && i < m_rows.size(); ++i) {
        const int index = m_rows[i].resultIndex;
        if (index < 0 || m_results[static_cast<std::size_t>(index)].kind != m_keptHighlight->kind
            || m_results[static_cast<std::size_t>(index)].target != m_keptHighlight->target)
            continue;
        m_highlightedRow = static_cast<int>(i);
        // Example: a row with its top at 200 and a scroll offset of 150 stood at 50. If its top is
        // now 304, the offset becomes 254 and the row stands at 50 again, unless clampScroll has
        // to move it.
        m_scrollOffset = m_rows[i].y - m_keptHighlight->shownAt; // where it stood in the view
        clampScroll();
        break;
    }
    update();
}

// Goes through the results once for each group, so they keep their given order within it, and a
// heading is added only when a first match turns up. One commit and one branch give a heading at
// 6, the commit at 28, a heading at 80 and the branch at 102; that row ends at 142, and the
// content height is 148 with the lower margin.
void SearchResultsPopup::rebuildRows()
{
    m_rows.clear();
    int y = margin;
    for (const Group& group : groups) {
        bool headed = false;
        for (std::size_t i = 0; i < m_results.size(); ++i) {
            if (m_results[i].kind != group.kind)
                continue;
            if (!headed) {
                m_rows.push_back({ true, group.heading, -1, y, headingHeight });
                y += headingHeight;
                headed = true;
            }
            // The height follows isCommit, as paint does when it chooses between one line and two;
            // the two places have to agree.
            const int height = m_results[i].isCommit ? commitRowHeight : refRowHeight;
            m_rows.push_back({ false, {}, static_cast<int>(i), y, height });
            y += height;
        }
    }
    m_contentHeight = m_results.empty() ? emptyHeight : y + margin;
    const glimra::ui::Rect old = geometry();
    // Only the bottom edge moves. The new height must be set before clampScroll, which measures
    // against height().
    setGeometry({ old.left, old.top, old.right, old.top + std::min(m_contentHeight, maximumHeight) });
    clampScroll();
}

// The largest offset is the content that does not fit: 1000 of content in a view of 420 allows 0
// to 580. Content shorter than the view allows only 0.
void SearchResultsPopup::clampScroll()
{
    m_scrollOffset = std::max(0, std::min(m_scrollOffset, std::max(0, m_contentHeight - height())));
}

// Works in window coordinates. An anchor at x 500, 300 wide, puts this 360 wide popup at 440; an
// anchor at x 20 would give -40, which becomes 0. Without an anchor the popup stays where it is.
void SearchResultsPopup::placeBelowAnchor()
{
    if (!anchor())
        return;
    const Point a = anchor()->windowPosition();
    move({ std::max(0, a.x + anchor()->width() - width()), a.y + anchor()->height() });
}

std::vector<int> SearchResultsPopup::resultRows() const
{
    std::vector<int> rows;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].header)
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

// Counts in result rows, so headings are skipped. No highlight counts as position -1: a step of 1
// then reaches the first result, and a step of -1 gives -2, which wraps to the last.
void SearchResultsPopup::moveWrapping(int step)
{
    const std::vector<int> rows = resultRows();
    if (rows.empty())
        return;
    const auto found = std::ranges::find(rows, m_highlightedRow);
    const int position = found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
    const int count = static_cast<int>(rows.size());
    const int target = position + step;
    m_highlightedRow = rows[static_cast<std::size_t>(target < 0 ? count - 1 : target < count ? target : 0)];
    revealHighlighted();
}

// Stops at either end instead of wrapping. With no highlight the position is -1, so a step of 8
// lands on the eighth result. The sum is a long long so that the huge steps of selectFirst and
// selectLast cannot overflow it.
void SearchResultsPopup::moveClamped(int step)
{
    const std::vector<int> rows = resultRows();
    if (rows.empty())
        return;
    const auto found = std::ranges::find(rows, m_highlightedRow);
    const long long position = found == rows.end() ? -1 : found - rows.begin();
    const long long target = std::clamp<long long>(position + step, 0, static_cast<long long>(rows.size()) - 1);
    m_highlightedRow = rows[static_cast<std::size_t>(target)];
    revealHighlighted();
}

// Needs a valid m_highlightedRow; both callers have just set one. Scrolls no further than needed:
// with offset 0 and a view of 420, a row from 430 to 470 moves the offset to 50.
void SearchResultsPopup::revealHighlighted()
{
    const Row& row = m_rows[static_cast<std::size_t>(m_highlightedRow)];
    if (row.y < m_scrollOffset)
        m_scrollOffset = row.y;
    else if (row.y + row.height > m_scrollOffset + height())
        m_scrollOffset = row.y + row.height - height();
    clampScroll();
    update();
}

void SearchResultsPopup::selectNext() { moveWrapping(1); }
void SearchResultsPopup::selectPrevious() { moveWrapping(-1); }
void SearchResultsPopup::selectFirst() { moveClamped(-(1 << 30)); }
void SearchResultsPopup::selectLast() { moveClamped(1 << 30); }
// A page is counted in commit rows, the tallest kind: 420 / 52 gives 8 results. The minimum of 1
// keeps the key working when the popup is lower than one such row.
void SearchResultsPopup::pageUp() { moveClamped(-std::max(1, height() / commitRowHeight)); }
void SearchResultsPopup::pageDown() { moveClamped(std::max(1, height() / commitRowHeight)); }

// Without a highlight it takes the front of m_results in the order given, which need not be the
// top row. With a tag given first and a commit second, the tag is chosen although the commit is
// drawn above it.
void SearchResultsPopup::activateHighlighted()
{
    if (m_highlightedRow >= 0 && m_highlightedRow < static_cast<int>(m_rows.size())) {
        const int index = m_rows[static_cast<std::size_t>(m_highlightedRow)].resultIndex;
        if (index >= 0 && index < static_cast<int>(m_results.size())) {
            resultChosen.emit(m_results[static_cast<std::size_t>(index)]);
            return;
        }
    }
    if (!m_results.empty())
        resultChosen.emit(m_results.front());
}

// Gives -1 for headings, margins and points beside the popup. A row owns its top edge but not its
// bottom one: a commit row from 28 to 80 takes 79, and 80 belongs to whatever follows.
int SearchResultsPopup::rowAt(Point point) const
{
    if (point.x < 0 || point.x > width())
        return -1;
    const int y = point.y + m_scrollOffset;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (!row.header && row.y <= y && y < row.y + row.height)
            return static_cast<int>(i);
    }
    return -1;
}

// When everything fits there is no scrollbar, and the strip belongs to the rows.
bool SearchResultsPopup::overScrollbar(Point point) const
{
    return m_contentHeight > height() && point.x >= width() - scrollbarZone;
}

// The inverse of the thumb placement in paint, so track and thumb must be computed the same way in
// both. It centres the thumb on the pointer: content 1000 and height 420 give a track of 416 and a
// thumb of 174.72, so y 210 is a fraction of 0.5 and an offset of 290.
void SearchResultsPopup::dragScrollbarTo(int y)
{
    const float h = static_cast<float>(height());
    const float track = h - 4;
    const float thumb = std::max(24.0f, h * track / static_cast<float>(m_contentHeight));
    float fraction = 0;
    if (track - thumb > 0)
        fraction = std::clamp((static_cast<float>(y) - 2 - thumb / 2) / (track - thumb), 0.0f, 1.0f);
    m_scrollOffset = static_cast<int>(std::lround(static_cast<float>(std::max(0, m_contentHeight - height())) * fraction));
    clampScroll();
}

void SearchResultsPopup::keyPressEvent(glimra::ui::KeyPressEvent& event)
{
    switch (event.key()) {
    case Key::Return: activateHighlighted(); break;
    case Key::Escape: dismissed.emit(); break; // the owner may destroy this popup: touch nothing after it
    case Key::Up: selectPrevious(); break;
    case Key::Down: selectNext(); break;
    case Key::Home: selectFirst(); break;
    case Key::End: selectLast(); break;
    case Key::PageUp: pageUp(); break;
    case Key::PageDown: pageDown(); break;
    default:
        // With no receiver the event stays unaccepted. With one, it is accepted below whatever the
        // receiver does with the key.
        if (!forwardKey)
            return;
        forwardKey(event.key(), event.modifiers(), event.text());
        break;
    }
    event.accept();
}

void SearchResultsPopup::mousePressEvent(glimra::ui::MouseButtonPressEvent& event)
{
    // Tested before the rows, which reach under the strip; otherwise a press on the scrollbar
    // would choose a result.
    if (overScrollbar(event.position())) {
        m_draggingScrollbar = true;
        dragScrollbarTo(event.position().y);
        event.accept();
        update();
        return;
    }
    const int row = rowAt(event.position());
    if (row < 0)
        return;
    const int index = m_rows[static_cast<std::size_t>(row)].resultIndex;
    if (index < 0 || index >= static_cast<int>(m_results.size()))
        return;
    // Accepting, highlighting and asking for a repaint all come before the signal, so nothing here
    // uses the popup's state after the slots have run.
    event.accept();
    m_highlightedRow = row;
    update();
    const SearchResult chosen = m_results[static_cast<std::size_t>(index)]; // the slot may replace the results
    resultChosen.emit(chosen);
}

void SearchResultsPopup::mouseReleaseEvent(glimra::ui::MouseButtonReleaseEvent& event)
{
    if (!m_draggingScrollbar)
        return;
    m_draggingScrollbar = false;
    event.accept();
}

// Ends the drag when no release will come; otherwise later moves would go on scrolling.
void SearchResultsPopup::pressAbandonedEvent() { m_draggingScrollbar = false; }

void SearchResultsPopup::mouseMoveEvent(glimra::ui::MouseMoveEvent& event)
{
    // During a drag only the pointer's y counts, so it may wander off the strip, and the hovered
    // row is left alone.
    if (m_draggingScrollbar) {
        dragScrollbarTo(event.position().y);
        event.accept();
        update();
        return;
    }
    const int hovered = overScrollbar(event.position()) ? -1 : rowAt(event.position());
    if (hovered != m_hoveredRow) {
        m_hoveredRow = hovered;
        update();
    }
}

void SearchResultsPopup::mouseLeaveEvent(glimra::ui::MouseLeaveEvent&)
{
    if (m_hoveredRow != -1) {
        m_hoveredRow = -1;
        update();
    }
}

void SearchResultsPopup::mouseWheelEvent(glimra::ui::MouseWheelEvent& event)
{
    // With nothing to scroll, the event is left unaccepted.
    if (m_contentHeight <= height())
        return;
    // One notch moves as far as the framework's scroll views move.
    m_scrollOffset += static_cast<int>(std::lround(event.deltaY() * 40));
    clampScroll();
    event.accept();
    update();
}

void SearchResultsPopup::paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect&)
{
    const Palette& palette = currentPalette();
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    // Keeps the colour's lower three bytes and replaces its alpha with 0x4C, about 30 percent.
    canvas->drawRoundRect({ 2, 4, w - 2, h }, 6, 6, fillPaint((palette[20] & 0x00FFFFFFu) | 0x4C000000u));
    canvas->drawRoundRect({ 0, 0, w, h }, 6, 6, fillPaint(palette[30]));
    glimra::gfx::Paint border = fillPaint(palette[9]);
    border.setStyle(glimra::gfx::PaintStyle::Stroke);
    border.setStrokeWidth(1);
    // The half pixel inset puts the middle of the 1 wide stroke on pixel centres, so each straight
    // side fills one line of pixels.
    canvas->drawRoundRect({ 0.5f, 0.5f, w - 0.5f, h - 0.5f }, 6, 6, border);

    const glimra::ui::Font titleFont { {}, 400, 0, 13 };
    if (m_results.empty()) {
        const std::string text = "No results";
        glimra::ui::drawText(canvas, text, titleFont, (w - glimra::ui::textAdvance(text, titleFont)) / 2,
                             centredBaseline(titleFont, h / 2), palette[13]);
        m_fittedTexts.endPaint();
        return;
    }
    const glimra::ui::Font headingFont { {}, 700, 0, 10 };
    const glimra::ui::Font detailFont = monospaceFont(11);
    canvas->save();
    canvas->clipRect({ 0, 0, w, h });
    // From here on rows are drawn at their content positions. The restore must come before the
    // scrollbar, which is placed in view coordinates.
    canvas->translate(0, static_cast<float>(-m_scrollOffset));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        // With offset 100 and height 420, a row ending at 99 or starting at 521 is skipped, so a
        // long list costs only its visible rows.
        if (row.y + row.height < m_scrollOffset || row.y > m_scrollOffset + height())
            continue;
        const float top = static_cast<float>(row.y);
        if (row.header) {
            glimra::ui::drawText(canvas, row.title, headingFont, 12, top + static_cast<float>(row.height) - 6, palette[13]);
            continue;
        }
        if (static_cast<int>(i) == m_highlightedRow || static_cast<int>(i) == m_hoveredRow)
            canvas->drawRect({ 2, top, w - 2, top + static_cast<float>(row.height) }, fillPaint(palette[5]));
        const SearchResult& result = m_results[static_cast<std::size_t>(row.resultIndex)];
        const std::string& title = m_fittedTexts.fitted(result.title, titleFont, w - 24, WhenNothingFits::drawEllipsis);
        if (result.isCommit) {
            glimra::ui::drawText(canvas, title, titleFont, 12, top + 20, palette[11]);
            glimra::ui::drawText(canvas, m_fittedTexts.fitted(result.detail, detailFont, w - 24, WhenNothingFits::drawEllipsis),
                                 detailFont, 12, top + 40, palette[13]);
        } else {
            glimra::ui::drawText(canvas, title, titleFont, 12,
                                 centredBaseline(titleFont, top + static_cast<float>(row.height) / 2), palette[11]);
        }
    }
    canvas->restore();
    m_fittedTexts.endPaint();
    if (m_contentHeight > height()) {
        const float track = h - 4;
        const float thumb = std::max(24.0f, h * track / static_cast<float>(m_contentHeight));
        // The condition above keeps the divisor over zero. Offset 290 of a possible 580 puts a
        // thumb of 174.72 halfway, at 122.64.
        const float y0 = (track - thumb) * (static_cast<float>(m_scrollOffset) / static_cast<float>(m_contentHeight - height())) + 2;
        canvas->drawRoundRect({ w - 6, y0, w - 2, y0 + thumb }, 2, 2, fillPaint(palette[21]));
    }
}

} // namespace vantor::desktop
