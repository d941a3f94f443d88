#pragma once

namespace glimra::gfx {

/**
 * Reads one code point at `pos` and advances `pos` past it. At `end` it
 * returns 0 and leaves `pos` alone. A stray continuation byte or a lead byte
 * above 0xF7 gives U+FFFD and one byte is consumed; a sequence cut short by
 * the end gives U+FFFD with the bytes read so far consumed; a sequence broken
 * by a non-continuation byte gives U+FFFD and leaves that byte for the next
 * call. Overlong forms and surrogates are passed through as decoded.
 */
char32_t decodeUtf8(const char*& pos, const char* end);

} // namespace glimra::gfx
