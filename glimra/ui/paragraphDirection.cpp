/*
 * Finds which way a paragraph reads and supplies the invisible marks that let a piece of it be
 * laid out apart from the rest. The scans walk the UTF-8 text and track its open direction
 * controls, as a count in firstStrongOf and as stacks in continuationMark and closingMarks. They
 * share no state and see only the piece they are given, so a control opened in an earlier piece is
 * unknown to them.
 */
#include "glimra/ui/paragraphDirection.h"

#include "glimra/gfx/utf8.h"

#include <fribidi.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace glimra::ui {

namespace {

const std::string_view leftToRightMark = "\xE2\x80\x8E";  // U+200E
const std::string_view rightToLeftMark = "\xE2\x80\x8F";  // U+200F

enum class FirstStrong { none, leftToRight, rightToLeft };

FirstStrong firstStrongOf(std::string_view text)
{
    const char* pos = text.data();
    const char* end = pos + text.size();
    int isolates = 0; // open isolates: what they hold does not count
    while (pos < end) {
        // ASCII letters are the common first strong characters: no table lookup for them.
        const auto byte = static_cast<unsigned char>(*pos);
        // Setting bit 0x20 folds capitals onto small letters: 'Q' (0x51) becomes 'q' (0x71).
        // Inside an isolate the shortcut is off, as letters there do not count.
        if (isolates == 0 && byte < 0x80 && ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'))
            return FirstStrong::leftToRight;
        const char32_t c = gfx::decodeUtf8(pos, end);
        if (c == 0)
            break;
        const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(c));
        if (type == FRIBIDI_TYPE_LRI || type == FRIBIDI_TYPE_RLI || type == FRIBIDI_TYPE_FSI)
            ++isolates;
        else if (type == FRIBIDI_TYPE_PDI && isolates > 0)
            --isolates;
        else if (isolates == 0 && FRIBIDI_IS_LETTER(type))
            return FRIBIDI_IS_RTL(type) ? FirstStrong::rightToLeft : FirstStrong::leftToRight;
    }
    return FirstStrong::none;
}

} // namespace

// Text without a strong character, such as digits alone or an empty string, counts as left to
// right.
bool isRightToLeftParagraph(std::string_view text) { return firstStrongOf(text) == FirstStrong::rightToLeft; }

std::string inParagraphDirection(std::string_view piece, bool rightToLeft)
{
    // A mark is added only when the piece alone would read the other way: "123" in a right-to-left
    // paragraph gets one in front, but in a left-to-right paragraph it is returned as it is.
    if (isRightToLeftParagraph(piece) == rightToLeft)
        return std::string(piece);
    std::string marked(rightToLeft ? rightToLeftMark : leftToRightMark);
    marked += piece;
    return marked;
}

std::string_view continuationMark(std::string_view piece, bool rightToLeft)
{
    enum class Direction { none, leftToRight, rightToLeft };
    struct Embedding {
        Direction direction;
        bool overrides;
    };
    // An isolate reads on its own: what its last strong character is, and in which direction it runs.
    struct Isolate {
        Direction direction; // none: a first strong isolate before its first strong character
        Direction last = Direction::none;
        std::vector<Embedding> embeddings;
    };
    const auto ofType = [](bool rtl) { return rtl ? Direction::rightToLeft : Direction::leftToRight; };
    // The bottom entry stands for the paragraph itself and is never popped, so back() is valid
    // throughout.
    std::vector<Isolate> isolates { { ofType(rightToLeft) } };
    const char* pos = piece.data();
    const char* end = pos + piece.size();
    while (pos < end) {
        const auto byte = static_cast<unsigned char>(*pos);
        const char32_t c = byte < 0x80 ? char32_t(*pos++) : gfx::decodeUtf8(pos, end);
        if (c == 0)
            break;
        const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(c));
        // Pushing to or popping from `isolates` invalidates this reference, so a branch that does
        // so must not use it afterwards.
        Isolate& current = isolates.back();
        if (type == FRIBIDI_TYPE_LRI || type == FRIBIDI_TYPE_RLI || type == FRIBIDI_TYPE_FSI) {
            isolates.push_back({ type == FRIBIDI_TYPE_LRI ? Direction::leftToRight
                    : type == FRIBIDI_TYPE_RLI            ? Direction::rightToLeft
                                                          : Direction::none });
        } else if (type == FRIBIDI_TYPE_PDI) {
            // Popping also drops embeddings left open inside the isolate. The outer entry keeps
            // its own last strong character, so an isolate's letters never affect the text around
            // it. A PDI with no isolate open is ignored.
            if (isolates.size() > 1)
                isolates.pop_back();
        } else if (type == FRIBIDI_TYPE_LRE || type == FRIBIDI_TYPE_RLE || type == FRIBIDI_TYPE_LRO
            || type == FRIBIDI_TYPE_RLO) {
            current.embeddings.push_back({ ofType(type == FRIBIDI_TYPE_RLE || type == FRIBIDI_TYPE_RLO),
                type == FRIBIDI_TYPE_LRO || type == FRIBIDI_TYPE_RLO });
        } else if (type == FRIBIDI_TYPE_PDF) {
            if (!current.embeddings.empty())
                current.embeddings.pop_back();
        } else if (FRIBIDI_IS_LETTER(type)) {
            const bool overridden = !current.embeddings.empty() && current.embeddings.back().overrides;
            // Under an override a letter counts in the override's direction: a Latin letter after
            // RLO is right to left.
            current.last = overridden ? current.embeddings.back().direction : ofType(FRIBIDI_IS_RTL(type));
            if (current.direction == Direction::none)
                current.direction = current.last;
        }
    }
    const Isolate& atEnd = isolates.back();
    if (!atEnd.embeddings.empty() && atEnd.embeddings.back().overrides)
        return {}; // what follows is drawn in the override's direction whatever it is
    // The innermost open embedding decides, then the isolate or paragraph; a first strong isolate
    // that has met no letter yet counts as left to right.
    const Direction around = !atEnd.embeddings.empty()       ? atEnd.embeddings.back().direction
        : atEnd.direction != Direction::none                 ? atEnd.direction
                                                             : Direction::leftToRight;
    // A mark is needed only when the last strong character runs against its surroundings: a piece
    // ending in a Hebrew letter gives U+200F in a left-to-right paragraph and nothing in a
    // right-to-left one.
    if (atEnd.last == Direction::none || atEnd.last == around)
        return {};
    return atEnd.last == Direction::rightToLeft ? rightToLeftMark : leftToRightMark;
}

std::string closingMarks(std::string_view piece)
{
    enum class Opened { isolate, embedding };
    std::vector<Opened> open;
    const char* pos = piece.data();
    const char* end = pos + piece.size();
    while (pos < end) {
        if (static_cast<unsigned char>(*pos) < 0x80) { // no control of direction is ASCII
            ++pos;
            continue;
        }
        switch (gfx::decodeUtf8(pos, end)) {
        case 0x2066: // LRI, RLI, FSI
        case 0x2067:
        case 0x2068:
            open.push_back(Opened::isolate);
            break;
        case 0x202A: // LRE, RLE, LRO, RLO
        case 0x202B:
        case 0x202D:
        case 0x202E:
            open.push_back(Opened::embedding);
            break;
        case 0x202C: // PDF: closes an embedding of the isolate it stands in
            // With an isolate on top this PDF closes nothing, as it cannot reach an embedding
            // outside that isolate.
            if (!open.empty() && open.back() == Opened::embedding)
                open.pop_back();
            break;
        case 0x2069: // PDI: closes the innermost isolate and what it holds
            // The reverse search finds the innermost isolate, and base() points one past it, hence
            // the step back. From embedding, isolate, embedding, the erase leaves only the first
            // embedding.
            if (const auto isolate = std::ranges::find(open.rbegin(), open.rend(), Opened::isolate); isolate != open.rend())
                open.erase(std::prev(isolate.base()), open.end());
            break;
        default:
            break;
        }
    }
    std::string marks;
    // Innermost first: RLE followed by LRI, both still open, gives PDI and then PDF.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        marks += *it == Opened::isolate ? "\xE2\x81\xA9" : "\xE2\x80\xAC";
    return marks;
}

float lineStartX(float left, float right, float width, bool rightToLeft)
{
    // A line that fits starts at `left` in either direction. A wider right-to-left line ends at
    // `right` and runs out on the left: from 10 to 110 with width 150, it starts at -40.
    if (!rightToLeft || width <= right - left)
        return left;
    return right - width;
}

} // namespace glimra::ui
