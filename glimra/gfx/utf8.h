#pragma once

#include <cstddef>
#include <string_view>

namespace glimra::gfx {

// The one reading of UTF-8 that layout, shaping, grapheme clusters and text
// editing share. A well-formed sequence (as the Unicode standard defines it:
// no overlong form, no surrogate, nothing above U+10FFFF) is one character;
// every other byte is a character of its own, decoded as U+FFFD. This is how
// HarfBuzz reads the text it shapes, so each invalid byte of a commit message
// in a legacy encoding is one replacement glyph and one cluster wherever it is
// laid out, measured or edited.

/**
 * Reads one code point at `pos` and advances `pos` past it. At `end` it
 * returns 0 and leaves `pos` alone. A byte that does not start a well-formed
 * sequence gives U+FFFD and only that byte is consumed: the next call reads
 * the byte after it afresh.
 */
char32_t decodeUtf8(const char*& pos, const char* end);

/** The start of the character that holds the byte at `offset` (below the text's size). */
std::size_t utf8CharacterStart(std::string_view text, std::size_t offset);
/** Whether a character starts at `offset`; the start and the end of the text are boundaries too. */
bool isUtf8CharacterBoundary(std::string_view text, std::size_t offset);
/** The start of the character before `offset` (above 0). */
std::size_t utf8CharacterStartBefore(std::string_view text, std::size_t offset);
/** The byte length of the character that starts at `offset` (below the text's size). */
std::size_t utf8CharacterLength(std::string_view text, std::size_t offset);

} // namespace glimra::gfx
