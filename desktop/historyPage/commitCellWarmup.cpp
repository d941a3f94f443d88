/*
 * Readies glyph images and pictures of graph nodes and author discs before the history rows are
 * painted, in slices short enough to fit between frames. Work passes through three stages in
 * order: the constructor, addRows or ofBadges collect glyph requests, renderSome draws them part
 * by part, and adoptSome hands the results to the calling thread's caches. Requests are grouped by
 * typeface in two parallel vectors, and a position in them is the part number renderSome takes.
 * The textsOf functions walk the same rows but only list text and font pairs, without laying
 * anything out.
 */
#include "desktop/historyPage/commitCellWarmup.h"

#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/loader/refMap.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/font.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/theme.h"

#include <algorithm>
#include <string>

namespace vantor::desktop {

namespace {

/** The printable ASCII characters: ids, dates, and most names and subjects; the ellipsis of elided text and a minus sign. */
std::string firstViewCharacters()
{
    std::string text;
    // Runs from 32 to 126, 95 characters. The loop ends with c at 127, which still fits a signed
    // char.
    for (char c = ' '; c <= '~'; ++c)
        text += c;
    return text + "\xE2\x80\xA6\xE2\x88\x92";
}

/** The fonts the repository view draws around the rows in its first frames. */
std::vector<glimra::ui::Font> fontsAroundTheRows()
{
    std::vector<glimra::ui::Font> fonts {
        uiFont(400, 11), uiFont(700, 11), // the sidebar's refs and section titles, the status strip, captions
        uiFont(400, 11.5f), uiFont(700, 12),
        uiFont(400, 13), uiFont(700, 13), // the tabs, the one shown in bold
        uiFont(400, 12.5f), uiFont(700, 14), uiFont(700, 15), // the details: body, subject, title
        uiFont(400, 14), // the page's message while the repository loads
        monospaceFont(12), // the details' ids
    };
    // Without a current theme or a table style, the column title font is left out and the rest of
    // the list still stands.
    if (const auto theme = glimra::ui::currentTheme(); theme && theme->tableStyle())
        fonts.push_back(theme->tableStyle()->headerFont); // the table's column titles
    return fonts;
}

} // namespace

// Delegating first means the members exist before the body calls glyphsOf. Fonts that share a
// typeface add to one part, whatever their sizes.
CommitCellWarmup::CommitCellWarmup(const Palette& palette)
    : CommitCellWarmup(palette, true)
{
    const std::string text = firstViewCharacters();
    for (const glimra::gfx::ScaledFont& font : commitCellFonts())
        glyphsOf(font.typeface()).request(font, text);
    for (const glimra::ui::Font& font : fontsAroundTheRows()) {
        const glimra::gfx::ScaledFont scaled = font.toScaledFont();
        glyphsOf(scaled.typeface()).request(scaled, text);
    }
}

CommitCellWarmup::CommitCellWarmup(const Palette& palette, bool withMarks)
    : m_palette(palette)
    , m_withMarks(withMarks)
{
}

CommitCellWarmup::~CommitCellWarmup() = default;

namespace {

/**
 * `each(subject, author, isCurrentRow)` for the cells of the rows addRows
 * readies. The frame that first paints the rows may come before the table
 * makes a row current: the current row's subject is drawn regular, then bold.
 */
template<typename Each>
void forEachRowCells(std::span<const ParsedCommit> commits, std::size_t currentRow, Each each)
{
    for (std::size_t row = 0; row < commits.size(); ++row) {
        each(commits[row].subject, commits[row].author, false);
        // The bold pass hands over an empty author because the regular pass has already covered
        // the name and initials. With anyRow, every row gets both passes.
        if (row == currentRow || currentRow == CommitCellWarmup::anyRow)
            each(commits[row].subject, std::string_view(), true);
    }
}

/** `each(isHead, labels)` for the rows whose badges ofBadges readies. */
template<typename Each>
void forEachRowBadges(std::span<const ParsedCommit> commits, std::size_t headRow, const CommitCellWarmup::RefsOf& refsOf,
    Each each)
{
    const CommitRefs none;
    for (std::size_t row = 0; row < commits.size(); ++row) {
        const CommitRefs* refs = refsOf(commits[row].id);
        // A row without refs is skipped unless it is the head row, which still shows its "HEAD"
        // badge and so is passed with empty labels.
        if (refs || row == headRow)
            each(row == headRow, refs ? *refs : none);
    }
}

} // namespace

std::unique_ptr<CommitCellWarmup> CommitCellWarmup::ofNoRows()
{
    return std::unique_ptr<CommitCellWarmup>(new CommitCellWarmup(currentPalette(), false));
}

// Lays out rows from firstRow until the deadline and returns the first row not done, to be passed
// as firstRow next time; a result equal to commits.size() means all are done. The clock is read
// after a row, so even a deadline already past gets one row finished and repeated calls always
// advance.
std::size_t CommitCellWarmup::addRows(std::span<const ParsedCommit> commits, std::size_t currentRow, std::size_t firstRow,
    std::chrono::steady_clock::time_point deadline)
{
    std::size_t row = firstRow;
    while (row < commits.size()) {
        // Translates currentRow into an index within the one-row span passed below. With
        // currentRow 5, row 5 gives 0 and matches, while row 6 gives 1, which lies outside the
        // span and so never matches.
        const std::size_t current = currentRow == anyRow ? anyRow : currentRow == row ? 0 : 1;
        forEachRowCells(commits.subspan(row, 1), current, [&](std::string_view subject, std::string_view author, bool isCurrentRow) {
            forEachCommitCellTextRun(subject, author, isCurrentRow,
                [&](const glimra::gfx::TextBlob::Run& run, float x) { requestMissing(run, x); });
        });
        ++row;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    // glyphsOf makes a part before it is known whether a run lacks any glyph, so some parts may
    // have stayed empty. Removing them shifts part numbers, so collecting has to end before parts
    // are rendered by number.
    dropEmptyParts();
    return row;
}

std::vector<glimra::ui::TextLayoutWarmup::Text> CommitCellWarmup::textsOfRows(std::span<const ParsedCommit> commits,
    std::size_t currentRow)
{
    std::vector<glimra::ui::TextLayoutWarmup::Text> texts;
    forEachRowCells(commits, currentRow, [&](std::string_view subject, std::string_view author, bool isCurrentRow) {
        forEachCommitCellText(subject, author, isCurrentRow, [&](std::string_view text, const glimra::gfx::ScaledFont& font) {
            // The text is copied, so the list does not depend on the commits staying alive.
            texts.push_back({ font, std::string(text) });
        });
    });
    return texts;
}

std::unique_ptr<CommitCellWarmup> CommitCellWarmup::ofBadges(std::span<const ParsedCommit> commits, std::size_t headRow,
    float cellWidth, const RefsOf& refsOf)
{
    std::unique_ptr<CommitCellWarmup> warmup(new CommitCellWarmup(currentPalette(), false));
    forEachRowBadges(commits, headRow, refsOf, [&](bool isHead, const CommitRefs& labels) {
        // The cell width decides which badges fit, so the glyphs collected hold for that width.
        forEachRefBadgeTextRun(cellWidth, isHead, labels.branches, labels.remoteBranches, labels.tags,
            [&](const glimra::gfx::TextBlob::Run& run, float x) { warmup->requestMissing(run, x); });
    });
    warmup->dropEmptyParts();
    return warmup;
}

std::vector<glimra::ui::TextLayoutWarmup::Text> CommitCellWarmup::textsOfBadges(std::span<const ParsedCommit> commits,
    std::size_t headRow, float cellWidth, const RefsOf& refsOf)
{
    std::vector<glimra::ui::TextLayoutWarmup::Text> texts;
    forEachRowBadges(commits, headRow, refsOf, [&](bool isHead, const CommitRefs& labels) {
        forEachRefBadgeText(cellWidth, isHead, labels.branches, labels.remoteBranches, labels.tags,
            [&](std::string_view text, const glimra::gfx::ScaledFont& font) { texts.push_back({ font, std::string(text) }); });
    });
    return texts;
}

void CommitCellWarmup::requestMissing(const glimra::gfx::TextBlob::Run& run, float x)
{
    glyphsOf(run.font.typeface()).requestMissing(run, x);
}

void CommitCellWarmup::dropEmptyParts()
{
    // Going backwards, an erase moves only parts already checked. Both vectors lose the same
    // position, which keeps each typeface beside its glyphs.
    for (std::size_t part = m_glyphs.size(); part-- > 0;) {
        if (m_glyphs[part].size() == 0) {
            m_glyphs.erase(m_glyphs.begin() + std::ptrdiff_t(part));
            m_typefaces.erase(m_typefaces.begin() + std::ptrdiff_t(part));
        }
    }
}

// Finds the part of a typeface or appends one to both vectors. Callers use the reference at once,
// before another call can add a part.
glimra::gfx::PrerenderedGlyphs& CommitCellWarmup::glyphsOf(const glimra::gfx::Typeface& typeface)
{
    auto part = std::find(m_typefaces.begin(), m_typefaces.end(), typeface);
    if (part != m_typefaces.end())
        return m_glyphs[std::size_t(part - m_typefaces.begin())];
    m_typefaces.push_back(typeface);
    return m_glyphs.emplace_back();
}

// Samples the calling thread's caches: the marks of this palette and one glyph in each cell font.
// The fonts around the rows are not checked.
bool CommitCellWarmup::isKeptOnThisThread(const Palette& palette)
{
    if (!keepsCommitMarks(palette))
        return false;
    // "~" stands for the glyphs: few texts draw it, so it is among the first to go.
    for (const glimra::gfx::ScaledFont& font : commitCellFonts()) {
        if (!glimra::gfx::glyphsKeptOnThisThread(font, "~"))
            return false;
    }
    return true;
}

// Does one slice of a part and returns whether that part is finished; on false, call again with
// the same number. Numbers past the last glyph part stand for the marks, which are drawn in one go
// and only if not already held.
bool CommitCellWarmup::renderSome(std::size_t part)
{
    if (part < m_glyphs.size()) {
        constexpr std::size_t glyphsPerSlice = 64; // tens of microseconds each
        return m_glyphs[part].render(glyphsPerSlice) == 0;
    }
    if (!m_marks)
        m_marks = renderCommitMarks(m_palette);
    return true;
}

// Must run on the thread that paints, since glyphs go into the caches of the calling thread.
// Returns false while work remains; m_adopting remembers the part reached, so the next call
// resumes there.
bool CommitCellWarmup::adoptSome(std::chrono::microseconds budget)
{
    constexpr std::size_t glyphsBetweenClockReads = 128; // a microsecond or two each
    const auto deadline = std::chrono::steady_clock::now() + budget;
    while (m_adopting < m_glyphs.size()) {
        if (m_glyphs[m_adopting].adoptIntoThisThread(glyphsBetweenClockReads) == 0)
            ++m_adopting;
        // Read after a batch, so even a zero budget makes progress. If time runs out just as the
        // last part ends, the marks wait for the next call.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    if (m_marks)
        adoptCommitMarks(*m_marks);
    // Releases this object's hold on the pictures, so a further call finds nothing left and
    // returns true.
    m_marks.reset();
    return true;
}

} // namespace vantor::desktop
