#pragma once

// The model of a file that git left with text conflict markers, the parser
// that reads a working-tree file into it and the writer that puts the file
// back together from the user's choice per conflict. The only code that reads
// or writes conflict markers.
//
// Text is bytes: nothing is decoded, so any encoding passes through. Every
// line remembers its own ending (LF or CRLF), so a composed file keeps the
// endings it had, line by line, and a file without conflicts composes back to
// the very bytes it was read from.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

enum class LineEnding : std::uint8_t { lf = 0, crlf = 1 };

/** Lines without their terminators, each with the ending it had; a missing ending counts as LF. */
struct TextLines {
    std::vector<std::string> lines;
    std::vector<LineEnding> endings;

    void push(std::string line, LineEnding ending)
    {
        lines.push_back(std::move(line));
        endings.push_back(ending);
    }
    LineEnding endingAt(std::size_t index) const { return index < endings.size() ? endings[index] : LineEnding::lf; }
};

/** One run of the file: common text, or one conflict with both sides. */
struct ConflictBlock {
    enum Kind : std::uint8_t { common = 0, conflict = 1 };

    std::uint8_t kind = common;
    std::vector<std::string> lines;  // common text (empty in a conflict)
    std::vector<std::string> ours;   // between the open marker and the base marker or separator
    std::vector<std::string> theirs; // between the separator and the close marker
    // The endings of the lines above, index for index (shorter vectors mean LF).
    std::vector<LineEnding> lineEndings;
    std::vector<LineEnding> oursEndings;
    std::vector<LineEnding> theirsEndings;
    LineEnding markerEnding = LineEnding::lf; // of the open marker line: an undecided conflict is written with it
};

struct ConflictFile {
    std::vector<ConflictBlock> blocks;
    bool endsWithNewline = true; // the text ended with a line feed (also for an empty text)
};

/** Per conflict, indexed by conflict number: 0 unresolved, 1 ours, 2 theirs. */
enum ConflictChoice : int { unresolvedChoice = 0, oursChoice = 1, theirsChoice = 2 };

/**
 * Splits at line feeds; one carriage return before a line feed belongs to the
 * ending. An unterminated last line is kept whole (a final carriage return
 * included) and sets `endsWithNewline` false; a terminated one sets it true.
 * An empty text gives no lines and leaves the flag alone.
 */
TextLines splitTextLines(std::string_view text, bool& endsWithNewline);

/** The length of git's markers unless the path's conflict-marker-size attribute says otherwise. */
inline constexpr int defaultConflictMarkerSize = 7;

/** True when `line` is that marker alone or followed by a space and a label. */
bool matchesMarker(std::string_view line, std::string_view marker);

/**
 * Reads conflicts as git writes them, with markers `markerSize` bytes long
 * (the path's conflict-marker-size; 7 when it is not positive), diff3 base
 * sections included (the base is dropped). A marker is exactly that long:
 * a longer run of the same byte is text. A last line without a line feed may
 * end in a carriage return and still be a marker. Conflicts do not nest:
 * markers inside a side are its text. A conflict never closed gives its ours
 * and theirs lines back as common text. Never fails.
 */
ConflictFile parseConflictMarkers(std::string_view text, int markerSize = defaultConflictMarkerSize);

/**
 * True when the text still holds a whole conflict (open marker, separator,
 * close marker, each of one length) with markers `markerSize` bytes long or
 * of any length from 7 up: git writes longer ones for a file's attribute and
 * for conflicts nested in a merge base. What is staged with one is said so first.
 */
bool holdsConflictMarkers(std::string_view text, int markerSize = defaultConflictMarkerSize);

/**
 * The file with each conflict replaced by the chosen side; a conflict without
 * a choice (0, or beyond the end of `choices`) is written back between the
 * markers "<<<<<<< ours", "=======" and ">>>>>>> theirs". Every line gets its
 * own ending; the last one none when the file had none.
 */
std::string composeMergedText(const ConflictFile& file, const std::vector<int>& choices);

/** The number of conflict blocks. */
int countConflicts(const ConflictFile& file);

/**
 * True when the view can show the bytes as text: valid UTF-8 without NUL
 * bytes. Anything else is resolved by keeping one side's bytes whole, never by
 * writing a composed text.
 */
bool isViewableText(std::string_view bytes);

} // namespace vantor::desktop
