/*
 * Shows a merge as three panes, ours on the left, theirs on the right and the result between them,
 * and records a choice for each conflict. setContent turns the file's blocks into rows for both
 * sides; the result rows are rebuilt from m_choices whenever a choice changes. A row's
 * conflictIndex is the index into m_choices, and -1 marks text common to both sides. Each pane has
 * its own scroll offset in pixels, kept in range by clampOffsets. Listeners hear of new content,
 * choices and navigation through the changed signal, and painting works from the stored rows
 * alone.
 */
#include "desktop/conflicts/threeWayConflictView.h"

#include "desktop/kit/loadFailure.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/canvasSupport.h"
#include "glimra/ui/cursorShape.h"
#include "glimra/ui/event.h"
#include "glimra/ui/label.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textLines.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/window.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantor::desktop {

using namespace glimra;
using namespace glimra::ui;

namespace {

constexpr const char* noLinesText = "— no lines —";
// paintPane compares a placeholder's text with this constant to pick its colour, so rows have to
// carry exactly this string.
constexpr const char* fileDeletedText = "✕ file deleted";
constexpr const char* unresolvedText = "↕ unresolved — choose left or right";
constexpr int conflictLeadPixels = 40;  // a conflict scrolled to sits this far below the header
constexpr double wheelStepPixels = 54;  // three rows of the default font per notch
// Limits only the dragging of dividers; the automatic layout follows dividerFractions.
constexpr double minimumPanePixels = 80;
constexpr double readableSidePixels = 120; // what a side pane keeps when the middle one widens

// Keeps the low 24 colour bits and replaces the top byte: 0xFF336699 with alpha 0x20 becomes
// 0x20336699.
std::uint32_t tintOf(std::uint32_t color, std::uint32_t alpha) { return (color & 0x00FFFFFFu) | (alpha << 24); }

// Counts decimal digits, with at least one for zero: 9 gives 1, 10 gives 2 and 1234 gives 4.
int gutterDigits(std::size_t value)
{
    int digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

void fillViewRect(gfx::Canvas* canvas, float left, float top, float right, float bottom, std::uint32_t color)
{
    canvas->drawRect({ left, top, right, bottom }, gfx::Paint(color));
}

} // namespace

ThreeWayConflictView::ThreeWayConflictView()
    : m_rowFont(monospaceFont(12))
{
    const gfx::FontMetrics metrics = fontMetrics(m_rowFont);
    // The ascent is negative, as it lies above the baseline, so the subtraction adds the two. An
    // ascent of -11 and a descent of 2.9 make 13.9, rounded up to 14, plus 4 for spacing: 18
    // pixels. A whole number lets row positions and click positions be computed with integers.
    m_rowHeight = static_cast<int>(std::ceil(metrics.descent - metrics.ascent)) + 4;
    m_digitWidth = textAdvance("0", m_rowFont);
    m_unresolvedTextWidth = textAdvance(unresolvedText, m_rowFont);
}

ThreeWayConflictView::~ThreeWayConflictView() = default;

// [SECTION] Content and choices

void ThreeWayConflictView::setContent(ConflictFile file, DeletedSide deletedSide, ConflictContent content)
{
    // A message left from an earlier failure would otherwise stay on top of the new content.
    dropFailure();
    m_file = std::move(file);
    m_hasContent = true;
    // The deleted side and the content kind must be set before the rows are built, because
    // emptySideText and nextLineNumber read them.
    m_deletedSide = deletedSide;
    m_content = content;
    // One undecided entry per conflict block. The index of a conflict is its position among the
    // conflict blocks, which the row builders count in the same order.
    m_choices.assign(static_cast<std::size_t>(countConflicts(m_file)), unresolvedChoice);
    m_currentConflict = m_choices.empty() ? -1 : 0;
    m_scrollOffsets = {};
    buildSideRows();
    buildResultRows();
    // Needs finished rows in all three panes, since it searches them for the conflict. Listeners
    // are told last, when the whole state fits together.
    scrollToCurrentConflict();
    notify();
}

// Puts back choices saved earlier for the content now shown, so setContent has to come first;
// without content the call is ignored.
void ThreeWayConflictView::restoreChoices(std::vector<int> choices)
{
    if (!m_hasContent)
        return;
    // Brings the list to one entry per conflict: surplus entries are cut off and absent ones
    // become undecided.
    choices.resize(m_choices.size(), unresolvedChoice);
    m_choices = std::move(choices);
    buildResultRows();
    const auto undecided = std::ranges::find(m_choices, unresolvedChoice);
    // Goes to the first undecided conflict: ours, undecided, theirs gives index 1. If all are
    // decided it goes to the first one, and without conflicts the index is -1.
    m_currentConflict = m_choices.empty() ? -1 : static_cast<int>(undecided == m_choices.end() ? 0 : undecided - m_choices.begin());
    scrollToCurrentConflict();
    notify();
}

// Returns the view to its empty state but leaves dividers the user has dragged. It drops any
// message too, so showFailure and showNotice call it before setting theirs.
void ThreeWayConflictView::clear()
{
    dropFailure();
    m_file = {};
    m_hasContent = false;
    m_choices.clear();
    m_oursRows.clear();
    m_theirsRows.clear();
    m_resultRows.clear();
    m_currentConflict = -1;
    m_deletedSide = DeletedSide::none;
    m_content = ConflictContent::fileLines;
    m_scrollOffsets = {};
    changed.emit();
    update();
}

void ThreeWayConflictView::previousConflict()
{
    if (m_choices.empty())
        return;
    // Wraps round: from the first of three conflicts, index 0, it goes to index 2.
    m_currentConflict = m_currentConflict <= 0 ? conflictCount() - 1 : m_currentConflict - 1;
    scrollToCurrentConflict();
    notify();
}

void ThreeWayConflictView::nextConflict()
{
    if (m_choices.empty())
        return;
    // Wraps the other way, from the last conflict back to index 0.
    m_currentConflict = m_currentConflict >= conflictCount() - 1 ? 0 : m_currentConflict + 1;
    scrollToCurrentConflict();
    notify();
}

void ThreeWayConflictView::useLeft() { choose(oursChoice); }
void ThreeWayConflictView::useRight() { choose(theirsChoice); }

// Decides the current conflict and stays on it; moving on is left to nextConflict. Only the result
// rows depend on choices, so the side rows are not rebuilt.
void ThreeWayConflictView::choose(int choice)
{
    if (m_currentConflict < 0 || m_currentConflict >= conflictCount())
        return;
    m_choices[static_cast<std::size_t>(m_currentConflict)] = choice;
    buildResultRows();
    notify();
}

void ThreeWayConflictView::useAllOurs()
{
    std::ranges::fill(m_choices, oursChoice);
    buildResultRows();
    notify();
}

void ThreeWayConflictView::useAllTheirs()
{
    std::ranges::fill(m_choices, theirsChoice);
    buildResultRows();
    notify();
}

// Also true when there are no conflicts, so callers that need a real decision must check
// conflictCount as well.
bool ThreeWayConflictView::allResolved() const { return unresolvedCount() == 0; }

int ThreeWayConflictView::unresolvedCount() const
{
    return static_cast<int>(std::ranges::count(m_choices, unresolvedChoice));
}

std::string ThreeWayConflictView::mergedText() const { return composeMergedText(m_file, m_choices); }

bool ThreeWayConflictView::deletionChosen() const
{
    // The decision is the side chosen, never what it holds: a kept file may be empty.
    if (m_choices.empty())
        return false;
    // Looks at the first conflict only. If theirs deleted the file, choosing theirs there means
    // deletion, while choosing ours keeps the file.
    return (m_deletedSide == DeletedSide::ours && m_choices[0] == oursChoice)
        || (m_deletedSide == DeletedSide::theirs && m_choices[0] == theirsChoice);
}

// Tells a side that deleted the whole file from one that merely has no lines in this conflict.
const char* ThreeWayConflictView::emptySideText(int side) const
{
    const bool deleted = (side == oursChoice && m_deletedSide == DeletedSide::ours)
        || (side == theirsChoice && m_deletedSide == DeletedSide::theirs);
    return deleted ? fileDeletedText : noLinesText;
}

// Pane 0 is ours, 2 is theirs, and any other number gives the result. The reference is to the live
// rows, which the build functions clear and refill.
const std::vector<ConflictRow>& ThreeWayConflictView::rows(int pane) const
{
    return pane == 0 ? m_oursRows : pane == 2 ? m_theirsRows : m_resultRows;
}

void ThreeWayConflictView::notify()
{
    changed.emit();
    update();
}

// [SECTION] Rows

int ThreeWayConflictView::nextLineNumber(int& counter) const
{
    // Conflict lines are numbered only when the content is the file's own lines. Otherwise they
    // get 0, which paintPane leaves blank, and the counter stands still.
    return m_content == ConflictContent::fileLines ? ++counter : 0;
}

// Fills both side panes in one pass with separate line counters. After two common lines, a
// conflict of three lines in ours and one in theirs makes the next common line number 6 on the
// left and 4 on the right.
void ThreeWayConflictView::buildSideRows()
{
    m_oursRows.clear();
    m_theirsRows.clear();
    int oursLine = 0;
    int theirsLine = 0;
    int conflict = 0;
    for (const ConflictBlock& block : m_file.blocks) {
        if (block.kind != ConflictBlock::conflict) {
            for (const std::string& line : block.lines) {
                m_oursRows.push_back({ printableLine(line), -1, false, ++oursLine });
                m_theirsRows.push_back({ printableLine(line), -1, false, ++theirsLine });
            }
            continue;
        }
        auto addSide = [&](int which, const std::vector<std::string>& side, std::vector<ConflictRow>& rows, int& counter) {
            // An empty side still gets one row. Without it the conflict could not be found, tinted
            // or clicked in this pane. The row has no number and does not advance the counter.
            if (side.empty())
                rows.push_back({ emptySideText(which), conflict, true, 0 });
            for (const std::string& line : side)
                rows.push_back({ printableLine(line), conflict, false, nextLineNumber(counter) });
        };
        addSide(oursChoice, block.ours, m_oursRows, oursLine);
        addSide(theirsChoice, block.theirs, m_theirsRows, theirsLine);
        ++conflict;
    }
}

// Lays out the merged file as the choices stand now, so the numbers of later lines shift with each
// decision.
void ThreeWayConflictView::buildResultRows()
{
    m_resultRows.clear();
    int resultLine = 0;
    int conflict = 0;
    for (const ConflictBlock& block : m_file.blocks) {
        if (block.kind != ConflictBlock::conflict) {
            for (const std::string& line : block.lines)
                m_resultRows.push_back({ printableLine(line), -1, false, ++resultLine });
            continue;
        }
        const int choice = static_cast<std::size_t>(conflict) < m_choices.size() ? m_choices[conflict] : 0;
        if (choice == oursChoice || choice == theirsChoice) {
            const std::vector<std::string>& side = choice == oursChoice ? block.ours : block.theirs;
            if (side.empty())
                m_resultRows.push_back({ emptySideText(choice), conflict, true, 0 });
            for (const std::string& line : side)
                m_resultRows.push_back({ printableLine(line), conflict, false, nextLineNumber(resultLine) });
        } else {
            // An undecided conflict takes one row and no line number. After two common lines the
            // next common line shows 3; once a side of three lines is chosen it shows 6.
            m_resultRows.push_back({ unresolvedText, conflict, true, 0 });
        }
        ++conflict;
    }
}

// [SECTION] Geometry and scrolling

int ThreeWayConflictView::viewportHeight() const { return std::max(0, height() - headerHeight); }

// Never above the header's lower edge, so a very low view gives panes of zero height rather than
// inverted ones.
int ThreeWayConflictView::paneBottom() const { return height() >= headerHeight + 1 ? height() : headerHeight; }

// Returns the divider positions as fractions of the width: the stored ones once the user has
// dragged, otherwise ones worked out from the current size. The width test also prevents a
// division by zero.
std::array<double, 2> ThreeWayConflictView::dividerFractions() const
{
    if (m_dividersDragged || width() <= 0)
        return m_dividers;
    const double w = width();
    // The placeholder's row as paintPane lays it out: gutter, gap, text, and the scroll bar's strip.
    const double placeholderPane = gutterWidth(1) + 8 + std::ceil(m_unresolvedTextWidth) + scrollBarWidth + 2;
    // The middle pane gets a third, or more if the placeholder needs it and the sides keep their
    // readable width. At 900 pixels and a needed 340 it gets 340 and each side 280. At 300 pixels
    // only 60 could be granted, so it stays at a third, 100.
    const double middle = std::max(w / 3, std::min(placeholderPane, w - 2 * readableSidePixels));
    const double side = (w - middle) / 2;
    return { side / w, (side + middle) / w };
}

int ThreeWayConflictView::dividerX(int divider) const
{
    return static_cast<int>(std::lround(width() * dividerFractions()[static_cast<std::size_t>(divider - 1)]));
}

// Leaves a pixel free on either side of each divider for its line. With dividers at 300 and 600 in
// a width of 900 the panes span 0 to 299, 301 to 599 and 601 to 900. The maxima keep the right
// edge from falling left of the left one.
Rect ThreeWayConflictView::paneRect(int pane) const
{
    const int d1 = dividerX(1);
    const int d2 = dividerX(2);
    const int bottom = paneBottom();
    switch (pane) {
    case 0:
        return { 0, headerHeight, std::max(d1, 1) - 1, bottom };
    case 1:
        return { d1 + 1, headerHeight, d1 + std::max(d2 - d1, 2) - 1, bottom };
    default:
        return { d2 + 1, headerHeight, std::max(width(), d2 + 1), bottom };
    }
}

// The right edge is exclusive, so the pixels at a divider belong to no pane and give -1.
int ThreeWayConflictView::paneAt(int x) const
{
    for (int pane = 0; pane < 3; ++pane) {
        const Rect rect = paneRect(pane);
        if (rect.left <= x && x < rect.right)
            return pane;
    }
    return -1;
}

// A divider can be grabbed up to four pixels to either side, which reaches into the panes. If both
// are that close, the first one wins.
int ThreeWayConflictView::dividerAt(int x) const
{
    if (std::abs(x - dividerX(1)) < 5)
        return 1;
    if (std::abs(x - dividerX(2)) < 5)
        return 2;
    return 0;
}

int ThreeWayConflictView::gutterWidth(int pane) const
{
    // Sized by the number of rows, which is never less than the highest line number shown. With
    // 120 rows and digits 7.2 wide, three digits take 22 pixels and the gutter is 34.
    return static_cast<int>(std::ceil(gutterDigits(rows(pane).size()) * m_digitWidth)) + 12;
}

int ThreeWayConflictView::maxOffset(int pane) const
{
    // One row more than there is text, so the last line can be scrolled clear of the bottom edge.
    // 100 rows of 18 pixels make 1818, and a viewport of 600 leaves a largest offset of 1218.
    const int content = static_cast<int>(rows(pane).size() + 1) * m_rowHeight;
    return std::max(0, content - viewportHeight());
}

std::optional<ThreeWayConflictView::Thumb> ThreeWayConflictView::thumb(int pane) const
{
    const int maximum = maxOffset(pane);
    // Content that fits has no thumb, and the division by maximum further down is never by zero.
    if (maximum == 0)
        return std::nullopt;
    const int viewport = viewportHeight();
    const double content = static_cast<double>(rows(pane).size() + 1) * m_rowHeight;
    // The thumb's length is the visible share of the track, but at least 28 pixels so it can be
    // grabbed. A viewport of 600 over 1818 gives 198; at half the largest offset the thumb then
    // sits 201 of its 402 free pixels down.
    const int length = std::max(28, static_cast<int>(viewport * static_cast<double>(viewport) / content));
    const int offset = static_cast<int>((viewport - length) * m_scrollOffsets[static_cast<std::size_t>(pane)] / maximum);
    return Thumb { offset + headerHeight, length };
}

void ThreeWayConflictView::clampOffsets()
{
    for (int pane = 0; pane < 3; ++pane) {
        double& offset = m_scrollOffsets[static_cast<std::size_t>(pane)];
        offset = std::clamp(offset, 0.0, static_cast<double>(maxOffset(pane)));
    }
}

// Brings the current conflict into view in all three panes. Each pane is searched separately,
// because sides of different length put the same conflict at different rows.
void ThreeWayConflictView::scrollToCurrentConflict()
{
    if (m_currentConflict < 0)
        return;
    for (int pane = 0; pane < 3; ++pane) {
        const std::vector<ConflictRow>& paneRowList = rows(pane);
        const auto first = std::ranges::find_if(
            paneRowList, [this](const ConflictRow& row) { return row.conflictIndex == m_currentConflict; });
        if (first != paneRowList.end())
            m_scrollOffsets[static_cast<std::size_t>(pane)]
                = static_cast<double>((first - paneRowList.begin()) * m_rowHeight - conflictLeadPixels);
    }
    // A conflict near the top asks for a negative offset: row 1 at 18 pixels gives 18 - 40 = -22,
    // which becomes 0. Row 50 gives 860 and is kept if the pane is long enough.
    clampOffsets();
}

void ThreeWayConflictView::showFailure(const std::string& failure)
{
    // Must come first, as it would wipe a message set before it. Listeners of changed therefore
    // run while the view is simply empty, before the failure is in place.
    clear();
    m_failure = failure;
    m_failureLabel = addChild(makeLoadFailureLabel(failure, 12));
    relayout();
    if (window())
        window()->update();
}

void ThreeWayConflictView::showNotice(std::unique_ptr<Widget> notice, const std::string& words)
{
    clear();
    m_failure = words;
    m_failureLabel = addChild(std::move(notice));
    // Set after clear, which resets it, and before relayout, which uses it to choose how the child
    // is placed.
    m_failureIsNotice = true;
    relayout();
    if (window())
        window()->update();
}

void ThreeWayConflictView::dropFailure()
{
    m_failureIsNotice = false;
    m_failure.clear();
    // The member is null before the child is removed, so anything that runs during the removal no
    // longer finds it.
    if (m_failureLabel)
        removeChild(std::exchange(m_failureLabel, nullptr));
}

void ThreeWayConflictView::relayout()
{
    Widget::relayout();
    // Centred as the hint it replaces, as wide as the view allows.
    constexpr int margin = 16;
    constexpr int lineHeight = 24;
    if (m_failureLabel && m_failureIsNotice) {
        const Size wanted = m_failureLabel->preferredSize();
        // A notice keeps its preferred size where it fits: 300 by 60 in a view of 800 by 400
        // stands at 250, 170. In a view 200 wide it shrinks to 168 and starts at 16.
        const int noticeWidth = std::min(wanted.width, std::max(0, width() - 2 * margin));
        const int left = (width() - noticeWidth) / 2;
        const int top = std::max(0, (height() - wanted.height) / 2);
        m_failureLabel->setGeometry({ left, top, left + noticeWidth, top + wanted.height });
    } else if (m_failureLabel) {
        // A failure gets a strip of fixed height across the middle. The maximum keeps its right
        // edge from passing the left one in a very narrow view.
        m_failureLabel->setGeometry({ margin, height() / 2 - lineHeight / 2, std::max(margin, width() - margin),
                                      height() / 2 + lineHeight / 2 });
    }
}

// [SECTION] Painting

void ThreeWayConflictView::paint(gfx::Canvas* canvas, const Rect&)
{
    const Palette& palette = currentPalette();
    fillViewRect(canvas, 0, 0, static_cast<float>(width()), static_cast<float>(height()), palette[4]);
    if (!m_hasContent && !m_failure.empty())
        return; // the failure's label stands there
    if (!m_hasContent) {
        const Font font = monospaceFont(12);
        const std::string text = "Select a conflicted file";
        drawText(canvas, text, font, (width() - textAdvance(text, font)) / 2, height() / 2.0f, palette[13]);
        return;
    }
    paintPane(canvas, 0, "CURRENT (ours)");
    paintPane(canvas, 1, "RESOLUTION");
    paintPane(canvas, 2, "INCOMING (theirs)");
    // Drawn after the panes and over the full height, so the lines also separate the headers.
    for (int divider = 1; divider <= 2; ++divider) {
        const float x = static_cast<float>(dividerX(divider));
        fillViewRect(canvas, x - 1, 0, x + 1, static_cast<float>(height()), palette[9]);
    }
}

// Paints one pane from its header down to its scroll thumb. Rows are placed from the stored
// offset, and the click handling has to use the same arithmetic to hit them.
void ThreeWayConflictView::paintPane(gfx::Canvas* canvas, int pane, const char* title)
{
    const Rect rect = paneRect(pane);
    if (rect.width() <= 0)
        return;
    const Palette& palette = currentPalette();
    const float left = static_cast<float>(rect.left);
    const float right = static_cast<float>(rect.right);
    const float bottom = static_cast<float>(rect.bottom);
    fillViewRect(canvas, left, 0, right, headerHeight, palette[5]);
    drawFittedLine(canvas, title, monospaceFont(10.5f), left + 8, right - 8, 17, palette[12]); // "…" in a narrow pane
    fillViewRect(canvas, left, headerHeight, right, bottom, palette[28]);
    const int gutter = gutterWidth(pane);
    fillViewRect(canvas, left, headerHeight, left + gutter, bottom, palette[5]);

    const std::vector<ConflictRow>& paneRowList = rows(pane);
    const double offset = m_scrollOffsets[static_cast<std::size_t>(pane)];
    const gfx::FontMetrics metrics = fontMetrics(m_rowFont);
    {
        // The clip holds for this block only. It keeps long lines and half-scrolled rows out of
        // the header and the scroll bar's strip, where the thumb is drawn afterwards.
        CanvasRestore restore(*canvas);
        canvas->clipRect({ left, headerHeight, right - scrollBarWidth, bottom });
        // Only rows that can be visible are drawn. At offset 860 with rows of 18 and a viewport of
        // 600, first is 47 and last is 33 + 2 further, 82; the extra two cover the rows cut at the
        // top and bottom.
        const int first = std::max(0, static_cast<int>(offset) / m_rowHeight);
        const int last = std::min(static_cast<int>(paneRowList.size()),
                                  first + (rect.bottom - headerHeight) / m_rowHeight + 2);
        for (int i = first; i < last; ++i) {
            const ConflictRow& row = paneRowList[static_cast<std::size_t>(i)];
            const float y = static_cast<float>(i * m_rowHeight + headerHeight - offset);
            if (row.conflictIndex >= 0) {
                // The default tint stands for an undecided conflict in the result. The side panes
                // have fixed tints, and a decided conflict in the result takes that of the chosen
                // side.
                std::uint32_t tint = tintOf(palette[15], 0x1C);
                if (pane == 0)
                    tint = tintOf(palette[17], 0x20);
                else if (pane == 2)
                    tint = tintOf(palette[18], 0x20);
                else if (const int choice = m_choices[static_cast<std::size_t>(row.conflictIndex)]; choice == oursChoice)
                    tint = tintOf(palette[17], 0x20);
                else if (choice == theirsChoice)
                    tint = tintOf(palette[18], 0x20);
                fillViewRect(canvas, left + gutter, y, right - scrollBarWidth, y + m_rowHeight, tint);
            }
            const float baseline = y + m_rowHeight - metrics.descent - 2;
            // Zero marks rows without a number, such as placeholders. Real numbers are aligned
            // right, six pixels before the gutter's edge.
            if (row.lineNumber > 0) {
                const std::string number = std::to_string(row.lineNumber);
                drawText(canvas, number, m_rowFont, left + gutter - 6 - textAdvance(number, m_rowFont), baseline,
                         palette[13]);
            }
            std::uint32_t color = palette[12];
            if (row.placeholder)
                color = row.text == fileDeletedText ? palette[17] : palette[13];
            else if (row.conflictIndex >= 0)
                color = palette[11];
            const float textLeft = left + gutter + 8;
            // A placeholder is words, not the file's text: cut short, it says so with an ellipsis.
            if (row.placeholder)
                drawText(canvas, elideText(row.text, m_rowFont, right - scrollBarWidth - textLeft), m_rowFont, textLeft,
                         baseline, color);
            else
                drawText(canvas, row.text, m_rowFont, textLeft, baseline, color);
        }
        // Frames the current conflict with a line above its first row and one below its last. Its
        // rows lie together in each pane, so a search from either end finds both.
        if (m_currentConflict >= 0) {
            const auto isCurrent = [this](const ConflictRow& row) { return row.conflictIndex == m_currentConflict; };
            const auto firstRow = std::ranges::find_if(paneRowList, isCurrent);
            if (firstRow != paneRowList.end()) {
                const auto lastRow = std::find_if(paneRowList.rbegin(), paneRowList.rend(), isCurrent);
                const auto firstIndex = firstRow - paneRowList.begin();
                // Turns the reverse iterator into a plain index: among 100 rows, a match at row 12
                // is 13 steps from rend, and 13 - 1 is 12. The lower line then goes at the top of
                // row 13.
                const auto lastIndex = paneRowList.rend() - lastRow - 1;
                gfx::Paint line(palette[15]);
                line.setStyle(gfx::PaintStyle::Stroke);
                line.setStrokeWidth(1.5f);
                line.setAntiAlias(true);
                const float top = static_cast<float>(firstIndex * m_rowHeight + headerHeight - offset);
                const float end = static_cast<float>((lastIndex + 1) * m_rowHeight + headerHeight - offset);
                canvas->drawLine(left + gutter, top, right - scrollBarWidth, top, line);
                canvas->drawLine(left + gutter, end, right - scrollBarWidth, end, line);
            }
        }
    }
    if (const auto bar = thumb(pane)) {
        gfx::Paint paint(tintOf(palette[13], 0x78));
        paint.setAntiAlias(true);
        canvas->drawRoundRect({ right - scrollBarWidth + 1, static_cast<float>(bar->top), right - 1,
                                static_cast<float>(bar->top + bar->length) },
                              3, 3, paint);
    }
}

// [SECTION] Mouse

void ThreeWayConflictView::mousePressEvent(MouseButtonPressEvent& event)
{
    if (event.button() != MouseButton::Left)
        return;
    const Point point = event.position();
    // Tested first, so a divider can be dragged by the header and in an empty view, and it wins
    // where its grab area overlaps a scroll bar.
    if (const int divider = dividerAt(point.x)) {
        // The positions on screen may be the automatic ones. Storing them before the flag is set
        // lets the drag start from what is visible, without a jump.
        m_dividers = dividerFractions(); // from here on the user's
        m_dividersDragged = true;
        m_draggedDivider = divider;
        return;
    }
    if (!m_hasContent || point.y < headerHeight)
        return;
    // The thumbs come before the rows, so that starting a scroll never chooses a side by accident.
    for (int pane = 0; pane < 3; ++pane) {
        const auto bar = thumb(pane);
        const Rect rect = paneRect(pane);
        if (bar && point.x >= rect.right - scrollBarWidth && point.x < rect.right && point.y >= bar->top
            && point.y < bar->top + bar->length) {
            m_draggedThumbPane = pane;
            m_thumbDragStartY = point.y;
            m_thumbDragStartOffset = m_scrollOffsets[static_cast<std::size_t>(pane)];
            return;
        }
    }
    // Only the side panes take choices; a click in the result or between panes does nothing.
    const int pane = paneAt(point.x);
    if (pane != 0 && pane != 2)
        return;
    // The reverse of the row placement in paintPane: at offset 860, a click 30 pixels below the
    // header gives 890 / 18, row 49. The blank space after the last row is ruled out next.
    const int index = (static_cast<int>(m_scrollOffsets[static_cast<std::size_t>(pane)]) + point.y - headerHeight) / m_rowHeight;
    const std::vector<ConflictRow>& paneRowList = rows(pane);
    if (index < 0 || index >= static_cast<int>(paneRowList.size()))
        return;
    const int conflict = paneRowList[static_cast<std::size_t>(index)].conflictIndex;
    if (conflict < 0)
        return;
    // The clicked conflict becomes the current one as well as being decided. Nothing is scrolled,
    // so the text stays under the pointer.
    m_currentConflict = conflict;
    m_choices[static_cast<std::size_t>(conflict)] = pane == 0 ? oursChoice : theirsChoice;
    buildResultRows();
    notify();
}

void ThreeWayConflictView::mouseReleaseEvent(MouseButtonReleaseEvent& event)
{
    if (event.button() != MouseButton::Left)
        return;
    m_draggedDivider = 0;
    m_draggedThumbPane = -1;
}

// Ends a drag whose release will not arrive. Otherwise the next mouse move would go on dragging
// with no button held.
void ThreeWayConflictView::pressAbandonedEvent()
{
    m_draggedDivider = 0;
    m_draggedThumbPane = -1;
}

void ThreeWayConflictView::mouseMoveEvent(MouseMoveEvent& event)
{
    const Point point = event.position();
    if (m_draggedThumbPane >= 0) {
        const auto bar = thumb(m_draggedThumbPane);
        const double maximum = maxOffset(m_draggedThumbPane);
        // The thumb travels over the viewport less its own length. At least 1 is used so the
        // division below holds even if the thumb fills the viewport.
        const double track = std::max(1, viewportHeight() - (bar ? bar->length : 0));
        // Measured from where the drag began, not from the last move, so rounding and clamping do
        // not add up. With a maximum of 1218 and a track of 402, ten pixels of mouse travel scroll
        // about 30.
        m_scrollOffsets[static_cast<std::size_t>(m_draggedThumbPane)]
            = (point.y - m_thumbDragStartY) * (maximum / track) + m_thumbDragStartOffset;
        clampOffsets();
        update();
        return;
    }
    if (m_draggedDivider != 0) {
        if (width() <= 0)
            return;
        const double fraction = static_cast<double>(point.x) / width();
        const double gap = minimumPanePixels / width();
        // Each divider stays the minimum pane width away from the view's edge and from the other
        // divider. At a width of 800 the gap is 0.1, so the first one can go from 0.1 to 0.1 short
        // of the second.
        const double low = m_draggedDivider == 1 ? gap : m_dividers[0] + gap;
        const double high = m_draggedDivider == 1 ? m_dividers[1] - gap : 1 - gap;
        // In a narrow view low can exceed high, a case std::clamp leaves undefined; this form
        // still gives a definite result.
        m_dividers[static_cast<std::size_t>(m_draggedDivider - 1)] = fraction > high ? high : std::max(low, fraction);
        update();
        return;
    }
    setHoveredDivider(dividerAt(point.x));
}

void ThreeWayConflictView::mouseLeaveEvent(MouseLeaveEvent&)
{
    if (m_hoveredDivider != 0)
        setHoveredDivider(0);
}

// The cursor is set only when the hovered divider changes, not on each mouse move.
void ThreeWayConflictView::setHoveredDivider(int divider)
{
    if (divider == m_hoveredDivider)
        return;
    m_hoveredDivider = divider;
    if (window())
        window()->setCursor(divider != 0 ? CursorShape::ResizeWestEast : CursorShape::Arrow);
}

void ThreeWayConflictView::mouseWheelEvent(MouseWheelEvent& event)
{
    if (!m_hasContent)
        return;
    const int pane = paneAt(event.position().x);
    if (pane < 0)
        return;
    // Scrolls only the pane under the pointer; the other two stay where they are. A delta of 2
    // adds 108 pixels before clamping.
    m_scrollOffsets[static_cast<std::size_t>(pane)] += event.deltaY() * wheelStepPixels;
    clampOffsets();
    update();
}

} // namespace vantor::desktop
