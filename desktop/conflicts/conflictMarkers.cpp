#include "desktop/conflicts/conflictMarkers.h"

#include "desktop/git/gitOutputParsers.h"

#include <algorithm>

namespace vantor::desktop {

namespace {

constexpr std::string_view openMarker = "<<<<<<<";
constexpr std::string_view baseMarker = "|||||||";
constexpr std::string_view separatorMarker = "=======";
constexpr std::string_view closeMarker = ">>>>>>>";

enum class ParseState { outside, ours, base, theirs };

void appendTextLines(TextLines& into, const std::vector<std::string>& lines, const std::vector<LineEnding>& endings)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        into.push(lines[i], i < endings.size() ? endings[i] : LineEnding::lf);
}

void appendCommonBlock(ConflictFile& file, TextLines& pending)
{
    if (pending.lines.empty())
        return;
    ConflictBlock block;
    block.lines = std::move(pending.lines);
    block.lineEndings = std::move(pending.endings);
    file.blocks.push_back(std::move(block));
    pending = {};
}

} // namespace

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
    if (!line.starts_with(marker))
        return false;
    return line.size() == marker.size() || line[marker.size()] == ' ';
}

ConflictFile parseConflictMarkers(std::string_view text)
{
    ConflictFile file;
    const TextLines split = splitTextLines(text, file.endsWithNewline);
    TextLines pendingCommon;
    ConflictBlock pendingConflict;
    ParseState state = ParseState::outside;

    for (std::size_t i = 0; i < split.lines.size(); ++i) {
        const std::string& line = split.lines[i];
        const LineEnding ending = split.endings[i];
        switch (state) {
        case ParseState::outside:
            if (matchesMarker(line, openMarker)) {
                appendCommonBlock(file, pendingCommon);
                pendingConflict = {};
                pendingConflict.kind = ConflictBlock::conflict;
                pendingConflict.markerEnding = ending;
                state = ParseState::ours;
            } else {
                pendingCommon.push(line, ending);
            }
            break;
        case ParseState::ours:
            if (matchesMarker(line, baseMarker)) {
                state = ParseState::base;
            } else if (matchesMarker(line, separatorMarker)) {
                state = ParseState::theirs;
            } else {
                pendingConflict.ours.push_back(line);
                pendingConflict.oursEndings.push_back(ending);
            }
            break;
        case ParseState::base:
            if (matchesMarker(line, separatorMarker))
                state = ParseState::theirs;
            break;
        case ParseState::theirs:
            if (matchesMarker(line, closeMarker)) {
                file.blocks.push_back(std::move(pendingConflict));
                pendingConflict = {};
                state = ParseState::outside;
            } else {
                pendingConflict.theirs.push_back(line);
                pendingConflict.theirsEndings.push_back(ending);
            }
            break;
        }
    }
    if (state != ParseState::outside) {
        // Never closed: not a conflict git wrote. Both sides' lines stay; the markers go.
        appendTextLines(pendingCommon, pendingConflict.ours, pendingConflict.oursEndings);
        appendTextLines(pendingCommon, pendingConflict.theirs, pendingConflict.theirsEndings);
    }
    appendCommonBlock(file, pendingCommon);
    return file;
}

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
        if (last && !file.endsWithNewline)
            break;
        text += output.endings[i] == LineEnding::crlf ? "\r\n" : "\n";
    }
    return text;
}

int countConflicts(const ConflictFile& file)
{
    return static_cast<int>(std::ranges::count_if(
        file.blocks, [](const ConflictBlock& block) { return block.kind == ConflictBlock::conflict; }));
}

bool isViewableText(std::string_view bytes)
{
    if (bytes.find('\0') != std::string_view::npos)
        return false;
    return sanitizeUtf8(bytes) == bytes;
}

} // namespace vantor::desktop
