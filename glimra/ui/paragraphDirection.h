#pragma once

// A paragraph reads in the direction of its first strong character (a Hebrew
// subject from the right, an English one with a Hebrew word from the left).
// Where a paragraph is drawn in pieces (the lines wrapping made of it, the
// part of it that fits), each piece keeps the paragraph's direction: a piece
// of its own would take its direction from its own first strong character,
// and the line "'תיקון'?" of an English question would read "?'תיקון'".
// Where a line is too wide for its place, the place shows its beginning: a
// right-to-left line starts at the right edge, and loses its logical end at
// the left one.

#include <string>
#include <string_view>

namespace glimra::ui {

/**
 * Whether the paragraph reads from right to left: its first strong character
 * (characters inside an isolate skipped, the text up to its first NUL) is
 * right to left. Text without a strong character reads from left to right.
 */
bool isRightToLeftParagraph(std::string_view text);

/**
 * A piece of a paragraph whose direction is `rightToLeft`, laid out on its
 * own as it reads inside the paragraph: the piece itself when its own first
 * strong character gives that direction, else behind a mark that gives it
 * (U+200F or U+200E, which draw nothing).
 */
std::string inParagraphDirection(std::string_view piece, bool rightToLeft);

/**
 * Where a line `width` wide starts in the place from `left` to `right`: at
 * `left`, unless the line reads from right to left and is wider than the
 * place; it then ends at `right`, so that its beginning shows, drawn where
 * it would be however the line goes on, and what the place cuts off is its
 * logical end.
 */
float lineStartX(float left, float right, float width, bool rightToLeft);

/**
 * What keeps text that goes on from a piece cut from a paragraph whose
 * direction is `rightToLeft` (an ellipsis) beside the piece's last words:
 * the mark of the direction of its last strong character (U+200E or U+200F)
 * where the text around it reads the other way, as an English link ending a
 * Persian line does; else nothing, and text in one direction stays simple.
 * Isolates the piece closes count as neutral, as they read.
 */
std::string_view continuationMark(std::string_view piece, bool rightToLeft);

/**
 * The marks that close what `piece` leaves open, innermost first: U+2069 for
 * an isolate, U+202C for an embedding or override. A piece cut from a text
 * is closed by them before other text follows it, which then reads outside
 * them as it did after the whole.
 */
std::string closingMarks(std::string_view piece);

} // namespace glimra::ui
