/*
 * Splits text with git conflict markers into common and conflict blocks, joins such blocks again
 * by one choice per conflict, and tells whether a text still holds a complete conflict.
 * splitTextLines first separates the lines from their endings; markerRunOf then finds possible
 * markers, and nextState decides which of them count at that point. Parsing and the marker check
 * share this grammar, so a change to it affects both. Line endings and the endsWithNewline flag
 * travel with the lines, which lets composeMergedText write CRLF, LF and an unterminated last line
 * back as they were.
 */
#include "desktop/conflicts/conflictMarkers.h"

#include "desktop/git/gitOutputParsers.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>

namespace vantor::desktop {

namespace {

enum class ParseState { outside, ours, base, theirs };

/** The marker a line may be: `symbol` repeated, then the end or a space; a NUL symbol for any other line. */
struct MarkerRun {
    char symbol = '\0';
    std::size_t size = 0;
};

// "<<<<<<< HEAD" gives '<' with size 7, while "<<<<<<<x" gives no marker, because the run must be
// followed by a space or the end of the line.
MarkerRun markerRunOf(std::string_view line)
{
    if (line.empty() || std::string_view("<|=>").find(line.front()) == std::string_view::npos)
        return {};
    // A line made of the symbol alone yields npos here; the minimum turns that into the line's
    // length.
    const std::size_t size = std::min(line.find_first_not_of(line.front()), line.size());
    if (size < line.size() && line[size] != ' ')
        return {};
    return { line.front(), size };
}

/**
 * The text a marker is looked for in: a last line without a line feed keeps
 * its carriage return as text, but a marker it ends is still a marker.
 */
std::string_view markerText(const TextLines& split, std::size_t index, bool endsWithNewline)
{
    std::string_view line = split.lines[index];
    if (index + 1 == split.lines.size() && !endsWithNewline && line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

/** One step of the marker grammar: the state after `marker` in `state`, the same state for any other line. */
ParseState nextState(ParseState state, char marker)
{
    switch (state) {
    case ParseState::outside:
        // Only an opening marker counts outside a conflict, so a lone "=======" in ordinary text
        // changes nothing. Conflicts do not nest either: a '<' run inside one leaves the state as
        // it is.
        return marker == '<' ? ParseState::ours : state;
    case ParseState::ours:
        // The base section is optional: without a '|' marker, '=' leads straight from ours to
        // theirs.
        return marker == '|' ? ParseState::base : marker == '=' ? ParseState::theirs : state;
    case ParseState::base:
        return marker == '=' ? ParseState::theirs : state;
    case ParseState::theirs:
        return marker == '>' ? ParseState::outside : state;
    }
    return state;
}

// Lines beyond the end of `endings` get LF, so a shorter list of endings is never read out of
// range.
void appendTextLines(TextLines& into, const std::vector<std::string>& lines, const std::vector<LineEnding>& endings)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        into.push(lines[i], i < endings.size() ? endings[i] : LineEnding::lf);
}

void appendCommonBlock(ConflictFile& file, TextLines& pending)
{
    // No empty block is made, so two conflicts that follow each other directly stay neighbours in
    // the block list.
    if (pending.lines.empty())
        return;
    ConflictBlock block;
    block.lines = std::move(pending.lines);
    block.lineEndings = std::move(pending.endings);
    file.blocks.push_back(std::move(block));
    // A moved-from vector has no guaranteed content; the reset makes the next common block start
    // empty.
    pending = {};
}

} // namespace

// "a\r\nb" gives "a" with CRLF and "b" with LF, and sets the flag to false. Empty text gives no
// lines and leaves the flag as the caller set it.
TextLines splitTextLines(std::string_view text, bool& endsWithNewline)
{
    TextLines result;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t feed = text.find('\n', position);
        if (feed == std::string_view::npos) {
            // An unterminated last line keeps every byte, a final carriage return included.
            result.push(std::string(text.substr(position)), LineEnding::lf);
            endsWithNewline = false;
            return result;
        }
        std::string_view line = text.substr(position, feed - position);
        LineEnding ending = LineEnding::lf;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            ending = LineEnding::crlf;
        }
        result.push(std::string(line), ending);
        position = feed + 1;
        if (position == text.size())
            endsWithNewline = true;
    }
    return result;
}

bool matchesMarker(std::string_view line, std::string_view marker)
{
    // "======= x" matches the marker "=======", but "========" does not, because its next
    // character is no space.
    if (!line.starts_with(marker))
        return false;
    return line.size() == marker.size() || line[marker.size()] == ' ';
}

ConflictFile parseConflictMarkers(std::string_view text, int markerSize)
{
    ConflictFile file;
    const TextLines split = splitTextLines(text, file.endsWithNewline);
    const std::size_t size = markerSize > 0 ? static_cast<std::size_t>(markerSize) : defaultConflictMarkerSize;
    TextLines pendingCommon;
    ConflictBlock pendingConflict;
    ParseState state = ParseState::outside;

    for (std::size_t i = 0; i < split.lines.size(); ++i) {
        const std::string& line = split.lines[i];
        const LineEnding ending = split.endings[i];
        const MarkerRun run = markerRunOf(markerText(split, i, file.endsWithNewline));
        // A run of any other length is passed as NUL, which fits no transition. With size 7, a
        // line of eight '=' is therefore kept as text.
        const ParseState next = nextState(state, run.size == size ? run.symbol : '\0');
        if (state == ParseState::outside && next == ParseState::ours) {
            // The common lines read so far go first, which keeps the blocks in file order.
            appendCommonBlock(file, pendingCommon);
            pendingConflict = {};
            pendingConflict.kind = ConflictBlock::conflict;
            // Only the opening marker's ending is kept; composeMergedText uses it for all three
            // markers it writes.
            pendingConflict.markerEnding = ending;
        } else if (state == ParseState::theirs && next == ParseState::outside) {
            file.blocks.push_back(std::move(pendingConflict));
            pendingConflict = {};
        } else if (next == state) {
            // Not a marker here: text of the part being read (a base section's is dropped).
            if (state == ParseState::outside) {
                pendingCommon.push(line, ending);
            } else if (state == ParseState::ours) {
                pendingConflict.ours.push_back(line);
                pendingConflict.oursEndings.push_back(ending);
            } else if (state == ParseState::theirs) {
                pendingConflict.theirs.push_back(line);
                pendingConflict.theirsEndings.push_back(ending);
            }
        }
        // The '|' and '=' markers that move into base or theirs match no branch above, so their
        // lines are dropped and just the state changes.
        state = next;
    }
    // The common lines before the opening marker were flushed when it was read, so the lines
    // rescued here form a common block of their own.
    if (state != ParseState::outside) {
        // Never closed: not a conflict git wrote. Both sides' lines stay; the markers go.
        appendTextLines(pendingCommon, pendingConflict.ours, pendingConflict.oursEndings);
        appendTextLines(pendingCommon, pendingConflict.theirs, pendingConflict.theirsEndings);
    }
    appendCommonBlock(file, pendingCommon);
    return file;
}

// Choices are counted by conflict, not by block. With blocks common, conflict, common, conflict
// and a single choice, the first conflict takes it and the second is written with markers again.
std::string composeMergedText(const ConflictFile& file, const std::vector<int>& choices)
{
    TextLines output;
    std::size_t conflictNumber = 0;
    for (const ConflictBlock& block : file.blocks) {
        if (block.kind != ConflictBlock::conflict) {
            appendTextLines(output, block.lines, block.lineEndings);
            continue;
        }
        const int choice = conflictNumber < choices.size() ? choices[conflictNumber] : unresolvedChoice;
        ++conflictNumber;
        if (choice == oursChoice) {
            appendTextLines(output, block.ours, block.oursEndings);
        } else if (choice == theirsChoice) {
            appendTextLines(output, block.theirs, block.theirsEndings);
        } else {
            // Any choice other than ours or theirs ends here. No base section is written, since
            // the parser keeps none.
            output.push("<<<<<<< ours", block.markerEnding);
            appendTextLines(output, block.ours, block.oursEndings);
            output.push("=======", block.markerEnding);
            appendTextLines(output, block.theirs, block.theirsEndings);
            output.push(">>>>>>> theirs", block.markerEnding);
        }
    }

    std::string text;
    for (std::size_t i = 0; i < output.lines.size(); ++i) {
        text += output.lines[i];
        const bool last = i + 1 == output.lines.size();
        // The last line goes out bare when the file had no final line feed; its stored LF is just
        // a placeholder.
        if (last && !file.endsWithNewline)
            break;
        text += output.endings[i] == LineEnding::crlf ? "\r\n" : "\n";
    }
    return text;
}

bool holdsConflictMarkers(std::string_view text, int markerSize)
{
    bool endsWithNewline = true;
    const TextLines split = splitTextLines(text, endsWithNewline);
    // Markers of one size never close a conflict of another, so every size
    // walks the grammar on its own, all in one pass.
    boost::unordered_flat_map<std::size_t, ParseState> states;
    for (std::size_t i = 0; i < split.lines.size(); ++i) {
        const MarkerRun run = markerRunOf(markerText(split, i, endsWithNewline));
        // Runs shorter than the default count only if they have the caller's size; longer ones are
        // followed too. A markerSize of 0 matches no run, as a run has at least one symbol.
        if (!run.symbol || (run.size < defaultConflictMarkerSize && run.size != static_cast<std::size_t>(markerSize)))
            continue;
        auto [entry, added] = states.try_emplace(run.size, ParseState::outside);
        const ParseState next = nextState(entry->second, run.symbol);
        // Only a closing marker reached through all the earlier ones proves a conflict; an opening
        // marker that is never closed does not count.
        if (entry->second == ParseState::theirs && next == ParseState::outside)
            return true;
        entry->second = next;
    }
    return false;
}

int countConflicts(const ConflictFile& file)
{
    return static_cast<int>(std::ranges::count_if(
        file.blocks, [](const ConflictBlock& block) { return block.kind == ConflictBlock::conflict; }));
}

bool isViewableText(std::string_view bytes)
{
    // NUL is valid UTF-8, so the comparison below cannot be relied on to reject it.
    if (bytes.find('\0') != std::string_view::npos)
        return false;
    return sanitizeUtf8(bytes) == bytes;
}

} // namespace vantor::desktop
