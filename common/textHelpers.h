#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace vantor {

/**
 * At most two initials for an avatar: the first character of each of the first
 * two words (words are separated by spaces and tabs). ASCII initials are
 * upper-cased; other characters are copied as they are. A name of blanks only
 * gives its first blank; the empty name gives the empty text.
 */
std::string authorInitials(std::string_view name);

/** Length of the UTF-8 sequence that `leadByte` starts: 1 to 4; bytes that cannot start one count 1. */
std::size_t utf8SequenceLength(unsigned char leadByte);

/**
 * Decodes the code point at `text[i]` (below the text's size) and advances `i`
 * past it. A malformed sequence (overlong, a surrogate, beyond U+10FFFF, cut
 * short) yields U+FFFD and consumes its maximal valid prefix, one byte at
 * least, so the bytes after it are decoded on their own.
 */
char32_t decodeUtf8(std::string_view text, std::size_t& i);

/** True for the bytes 0x80 to 0xBF, which continue a UTF-8 sequence and never start a character. */
constexpr bool isUtf8ContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

/** 0 to 9, a to f and A to F. */
constexpr bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/** Hexadecimal digits only, in either case; false for the empty text. */
bool isAllHex(std::string_view text);

/** "1 change", "2 changes", "0 changes": a count and its noun, which is singular for one alone. */
std::string countedNoun(std::size_t count, std::string_view singular, std::string_view plural);

/** "256 MiB", "64 KiB", "100 bytes": a limit as it was most likely written. */
std::string byteCountText(std::uint64_t bytes);

/** What ends a text that cutText shortened. */
inline constexpr std::string_view cutMarker = " [cut]";

/**
 * Keeps the head of an overlong text: drops the bytes of `text` past
 * `maxBytes` (and the start of a UTF-8 sequence that would be split) and
 * appends cutMarker. A text of at most `maxBytes` is left alone.
 */
void cutText(std::string& text, std::size_t maxBytes);

/**
 * Checked conversions between UTF-8 and wide text (UTF-32 here). Invalid input
 * (malformed UTF-8, surrogates, values beyond U+10FFFF) becomes U+FFFD; inputs
 * of 2^31 code units or more give std::errc::value_too_large.
 */
std::expected<std::string, std::error_code> tryToUtf8(std::wstring_view text);
std::expected<std::wstring, std::error_code> tryToWide(std::string_view text);

} // namespace vantor
