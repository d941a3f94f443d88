#pragma once

// Which text needs more than one glyph per character laid out left to right,
// and where its user-perceived characters (grapheme clusters) begin.
//
// Text needs the bidirectional algorithm and shaping when it holds a
// character of a right-to-left script (Hebrew, Arabic...) or a bidi control,
// a letter of a script that joins, reorders or stacks (Devanagari and the
// other Indic scripts, Thai, Khmer, Myanmar...), a combining mark, a joiner,
// a variation selector, an emoji modifier, a regional indicator or a tag.
// Everything else (Latin, Greek, Cyrillic, CJK, single emoji) is laid out as
// before, one glyph per character: the check costs a comparison per byte for
// ASCII and a few per character beyond.
//
// A grapheme cluster is what a caret steps over and Backspace deletes: a base
// with its marks, a Devanagari conjunct (letters linked by a virama), an
// emoji with its modifiers and the emoji it is joined to, a pair of regional
// indicators (a flag). Text that needs no complex layout has a cluster per
// character.

#include <cstddef>
#include <string_view>

namespace glimra::ui {

/** Whether the character asks for the bidirectional algorithm or shaping. */
bool isComplexCharacter(char32_t c);

/** Whether the text holds a complex character (before its first NUL, as it is laid out). */
bool needsComplexLayout(std::string_view text);

/**
 * Whether `next` goes on the grapheme cluster that `previous` (the character
 * before it) is part of; `regionalIndicatorsBefore` counts the regional
 * indicators that end the cluster so far.
 */
bool continuesGrapheme(char32_t previous, char32_t next, std::size_t regionalIndicatorsBefore);

/** Whether a grapheme cluster starts at byte `offset` (the start and the end of the text too). */
bool isGraphemeBoundary(std::string_view text, std::size_t offset);
/** The first cluster boundary after `offset`; the text's size at most. */
std::size_t nextGraphemeBoundary(std::string_view text, std::size_t offset);
/** The last cluster boundary before `offset`; 0 at least. */
std::size_t previousGraphemeBoundary(std::string_view text, std::size_t offset);
/** `offset` when it is a boundary, else the boundary before it; the text's size at most. */
std::size_t graphemeBoundaryAtOrBefore(std::string_view text, std::size_t offset);

} // namespace glimra::ui
