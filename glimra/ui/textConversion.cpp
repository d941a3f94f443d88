/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, putting U+FFFD in place of
 * whatever is malformed. Towards UTF-16, a strict decoder advances a shared index through the
 * bytes and the caller writes one or two units per code point. Towards UTF-8, both public
 * functions run the same loop, which joins surrogate pairs before encoding them.
 */
#include "glimra/ui/textConversion.h"

#include <cstdint>

namespace glimra::ui {

namespace {

constexpr char32_t replacement = 0xFFFD;

// One code point from strict UTF-8: overlong forms, surrogates and values above
// U+10FFFF are malformed. A malformed sequence yields U+FFFD for its longest
// valid-looking prefix (at least one byte), as the Unicode standard recommends.
char32_t decodeStrict(const std::string& s, std::size_t& i)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // The index must be inside the string on entry. The lead byte is consumed before any check, so
    // every call advances and the loop in toWide ends even on malformed input.
    unsigned char lead = byte(i++);
    if (lead < 0x80)
        return lead;
    int need;
    char32_t value;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the first continuation byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2, value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3, value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        if (lead == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return replacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC. E0 80 stops
    // at once, since 80 is below A0, and the 80 then yields a second U+FFFD as a lead byte of its
    // own.
    for (int k = 0; k < need; ++k) {
        if (i >= s.size())
            return replacement;
        unsigned char next = byte(i);
        unsigned char lo = k == 0 ? low : 0x80, hi = k == 0 ? high : 0xBF;
        if (next < lo || next > hi)
            return replacement; // the byte is left for the next character
        value = (value << 6) | (next & 0x3F);
        ++i;
    }
    return value;
}

// Does not validate: the caller must pass no surrogate and nothing above U+10FFFF. U+00E9 becomes
// C3 A9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

template<typename Units>
std::string narrow(const Units* units, std::size_t length)
{
    std::string out;
    // A lower bound, since a unit can take up to three bytes; the string grows if needed.
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t unit = units[i];
        // The length test comes first, so a high surrogate at the very end never reads past the
        // input. If no low surrogate follows, only this unit is replaced and the next is handled
        // by itself.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, replacement); // unpaired surrogate
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace

std::u16string toWide(const std::string& utf8)
{
    std::u16string out;
    // Enough for any input: no sequence gives more units than it has bytes.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = decodeStrict(utf8, i);
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

// Goes by the string's size, so embedded NULs are kept, whereas toUtf8 stops at the first one.
std::string toNarrow(const std::u16string& utf16) { return narrow(utf16.data(), utf16.size()); }

std::string toUtf8(const char16_t* utf16)
{
    if (!utf16)
        return {};
    return narrow(utf16, std::char_traits<char16_t>::length(utf16));
}

} // namespace glimra::ui
