#pragma once

// The cells of a history row: the graph (lanes, edges, the commit node), the
// message (subject, short id and ref badges), the author (initials disc and
// name) and the date. Painted straight onto the row widget's canvas; paints,
// shaders and text widths are cached per thread, so scrolling reuses them.
// UI thread only, but for the marks drawn ahead (renderCommitMarks).

#include "desktop/history/commitRow.h"
#include "desktop/kit/palette.h"
#include "glimra/common/geometry.h"
#include "glimra/gfx/color.h"
#include "glimra/gfx/textBlob.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glimra::gfx {
class Canvas;
class ScaledFont;
}

namespace vantor::desktop {

/** The colour with its alpha byte replaced: the one function of the canvas layer. */
using glimra::gfx::withAlpha;
/** Red, green and blue times (1 − fraction), truncated; alpha kept. */
std::uint32_t darkenColor(std::uint32_t colour, float fraction);
/** Red, green and blue moved 65 % of the way to white, truncated; alpha kept. */
std::uint32_t lightenColor(std::uint32_t colour);
/** Palette entry 34 + (index & 7): any index, negative ones included. */
std::uint32_t laneColor(const Palette& palette, std::int32_t index);
/** One of the first four lane colours, the same for a name on every run; lane 3 for an empty name. */
std::uint32_t authorColor(const Palette& palette, std::string_view author);

/** Pixels a lane takes in the graph, and the graph's margins around its lanes. */
inline constexpr int graphLaneWidth = 14;
inline constexpr int graphMargin = 6;
/** The width the graph needs for `lanes` lanes (at least one). */
constexpr int graphContentWidth(int lanes) { return graphLaneWidth * (lanes < 1 ? 1 : lanes) + 2 * graphMargin; }
/** The x of a lane's centre line, relative to the graph's left edge before panning. */
constexpr float graphLaneCentre(int lane) { return float(graphMargin + graphLaneWidth * lane + graphLaneWidth / 2); }

/**
 * Draws `text` from (x, baseline); when `maxWidth` > 0 and the text is wider,
 * the longest prefix that ends on a character boundary and fits with "…" is
 * drawn followed by "…". Returns what was drawn (for tests).
 */
std::string drawElidedText(glimra::gfx::Canvas& canvas, float x, float baseline, std::string_view text,
    const glimra::gfx::ScaledFont& font, std::uint32_t colour, float maxWidth);
/**
 * The longest prefix of `text` that ends between grapheme clusters and,
 * followed by "…", fits `maxWidth`, measured whole as it is drawn. The cut is
 * kept with the text's layout (CellTextCache::fitted): a row painted again
 * draws it without measuring.
 */
std::string elideText(std::string_view text, const glimra::gfx::ScaledFont& font, float maxWidth);

/** What a cell needs to know beside its row. */
struct CommitCellContext {
    std::string_view headHash; // 40 hex digits, or empty while HEAD is unknown
    bool isCurrentRow = false; // the smallest selected row: its subject is bold
    int graphPanOffset = 0;    // ≤ 0: the graph is shifted left by this much
};

/** Paints column 0 (graph), 1 (message), 2 (author) or 3 (date) of a row into `cell`; other columns paint nothing. */
void paintCommitCell(glimra::gfx::Canvas& canvas, const glimra::ui::Rect& cell, std::size_t column,
    const CommitRow& commit, const CommitCellContext& context);

/** The faint "…" of a row whose commit is not loaded yet. */
void paintPlaceholderRow(glimra::gfx::Canvas& canvas, int height);

// What a first screen of rows would otherwise render on the painting thread:
// glyph images of the cells' fonts (see glimra::gfx::PrerenderedGlyphs) and
// pictures of the nodes and author discs.

/** The fonts the cells draw with, as the painting thread resolves them. */
std::vector<glimra::gfx::ScaledFont> commitCellFonts();

/**
 * The painting thread: `each(run, x)` for every run of the text the message
 * and author cells of a commit draw (its subject, in bold for the current
 * row, its author and their initials), laid out as they are painted and
 * drawn with their origin `x` from the cell's left (a whole pixel).
 */
void forEachCommitCellTextRun(std::string_view subject, std::string_view author, bool isCurrentRow,
    const std::function<void(const glimra::gfx::TextBlob::Run&, float)>& each);

/**
 * `each(text, font)` for every text the message and author cells of a commit
 * lay out as forEachCommitCellTextRun lays them out, without laying them out.
 */
void forEachCommitCellText(std::string_view subject, std::string_view author, bool isCurrentRow,
    const std::function<void(std::string_view, const glimra::gfx::ScaledFont&)>& each);

/**
 * `each(text, font)` for every text of the ref badges forEachRefBadgeTextRun
 * lays out, without laying them out: a few past the cell's edge too, where
 * their widths would tell which the cell shows.
 */
void forEachRefBadgeText(float cellWidth, bool isHead, std::span<const std::string> branches,
    std::span<const std::string> remotes, std::span<const std::string> tags,
    const std::function<void(std::string_view, const glimra::gfx::ScaledFont&)>& each);

/**
 * The painting thread: `each(run, x)` for every run of the ref badges the
 * message cell of a commit draws ("HEAD" first where `isHead`, then its
 * branches, remote-tracking branches and tags) in a cell `cellWidth` wide,
 * laid out as they are painted, `x` from the cell's left.
 */
void forEachRefBadgeTextRun(float cellWidth, bool isHead, std::span<const std::string> branches,
    std::span<const std::string> remotes, std::span<const std::string> tags,
    const std::function<void(const glimra::gfx::TextBlob::Run&, float)>& each);

/** Pictures of commit nodes and author discs drawn ahead, for a painting thread to keep. */
struct CommitMarkPictures;
/** Any thread: the pictures of every commit node and author disc that rows painted with `palette` show. */
std::shared_ptr<CommitMarkPictures> renderCommitMarks(const Palette& palette);
/** The painting thread: keeps the pictures of `made` it lacks. */
void adoptCommitMarks(CommitMarkPictures& made);
/** The painting thread: whether it still keeps every picture renderCommitMarks(palette) makes. */
bool keepsCommitMarks(const Palette& palette);
/** How many pictures of marks the calling thread keeps. */
std::size_t keptCommitMarks();

} // namespace vantor::desktop
