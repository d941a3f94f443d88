/*
 * Reads UTF-8 and finds character edges with a single decoder. decodeUtf8 alone decides what is
 * well formed, and the other functions call it to confirm what the byte patterns suggest. Stepping
 * forwards, stepping back and measuring therefore agree even on broken text.
 */
#include "glimra/gfx/utf8.h"

namespace glimra::gfx {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

char32_t decodeUtf8(const char*& pos, const char* end)
{
    if (pos >= end)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(pos);
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The lead gives the length and the range its second byte must fall in,
    // which rules out overlong forms, surrogates and values above U+10FFFF.
    std::ptrdiff_t length = 0;
    char32_t value = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    }
    // The length test comes before bytes[1] is read, so a sequence cut off by the end is not read
    // past it.
    if (length == 0 || end - pos < length || bytes[1] < low || bytes[1] > high) {
        ++pos;
        return 0xFFFD;
    }
    for (std::ptrdiff_t i = 1; i < length; ++i) {
        if (!isContinuation(bytes[i])) {
            ++pos;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    pos += length;
    return value;
}

std::size_t utf8CharacterStart(std::string_view text, std::size_t offset)
{
    // A character is at most four bytes: its lead is among the three bytes before a continuation byte.
    std::size_t lead = offset;
    while (lead > 0 && offset - lead < 3 && isContinuation(static_cast<unsigned char>(text[lead])))
        --lead;
    if (lead == offset)
        return offset;
    const char* pos = text.data() + lead;
    decodeUtf8(pos, text.data() + text.size());
    // The lead counts only if its character reaches past offset. In E2 82 AC, offset 2 decodes
    // from 0 to 3 and gives 0; in 41 80, offset 1 decodes from 0 to 1, so the stray byte starts
    // itself.
    return pos > text.data() + offset ? lead : offset;
}

bool isUtf8CharacterBoundary(std::string_view text, std::size_t offset)
{
    return offset == 0 || offset >= text.size() || utf8CharacterStart(text, offset) == offset;
}

std::size_t utf8CharacterStartBefore(std::string_view text, std::size_t offset)
{
    return utf8CharacterStart(text, offset - 1);
}

std::size_t utf8CharacterLength(std::string_view text, std::size_t offset)
{
    const char* pos = text.data() + offset;
    decodeUtf8(pos, text.data() + text.size());
    return std::size_t(pos - (text.data() + offset));
}

} // namespace glimra::gfx
