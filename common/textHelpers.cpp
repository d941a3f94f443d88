/*
 * Converts between UTF-8 and wide text, and cuts, counts and abbreviates text for display. Both
 * conversions go one character at a time and put U+FFFD where the input holds no valid character,
 * so malformed text never makes them fail; only its length can. The other helpers work on bytes
 * and look at UTF-8 lead and continuation bytes just far enough not to split a character.
 */
#include "common/textHelpers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace vantor {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;
constexpr std::size_t maxCodeUnits = std::size_t(1) << 31;

} // namespace

// Needs i < text.size(). Moves `i` past the lead byte at least, so a loop over it ends. A byte
// that does not fit is not consumed, and the next call takes it as a lead: E2 82 41 gives U+FFFD,
// then 'A'.
char32_t decodeUtf8(std::string_view text, std::size_t& i)
{
    unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    std::size_t length;
    char32_t value;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 are left to the last branch: they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return replacementCharacter;
    }
    for (std::size_t n = 1; n < length; ++n) {
        if (i >= text.size())
            return replacementCharacter;
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (n == 1 ? (byte < low || byte > high) : !isUtf8ContinuationByte(byte))
            return replacementCharacter;
        value = (value << 6) | (byte & 0x3F);
        ++i;
    }
    return value;
}

namespace {

// Expects a scalar value; the caller replaces others first. U+20AC takes the third branch: 0x20AC
// >> 12 is 2, giving E2, the middle six bits are 2, giving 82, and the low six are 2C, giving AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isScalarValue(std::uint32_t c)
{
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

// The marker comes on top of `maxBytes`, so a cut text can end up longer than the limit by the
// marker's length.
void cutText(std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return;
    // text[keep] is the first byte dropped: when it continues a UTF-8 sequence, drop the sequence's start too.
    std::size_t keep = maxBytes;
    // Three steps reach the lead of the longest sequence; the bound keeps a long run of stray
    // continuation bytes from being dropped whole. With bytes 6E C3 A9 21 and a limit of 2,
    // text[2] is A9, so keep falls to 1 and only 6E stays before the marker.
    for (int back = 0; back < 3 && keep > 0 && isUtf8ContinuationByte(text[keep]); ++back)
        --keep;
    text.resize(keep);
    text.append(cutMarker);
}

std::string countedNoun(std::size_t count, std::string_view singular, std::string_view plural)
{
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

// A larger unit is used only when it divides evenly, so the text is exact: 1049600 gives "1025
// KiB", 1536 gives "1536 bytes".
std::string byteCountText(std::uint64_t bytes)
{
    constexpr std::uint64_t kib = 1024;
    if (bytes >= kib * kib && bytes % (kib * kib) == 0)
        return std::to_string(bytes / (kib * kib)) + " MiB";
    if (bytes >= kib && bytes % kib == 0)
        return std::to_string(bytes / kib) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// Judges by the lead byte alone and is looser than decodeUtf8 (C0 and F7 count). Callers must
// clamp the length to what is left of the text. A stray continuation byte counts as 1, so a walk
// always moves on.
std::size_t utf8SequenceLength(unsigned char leadByte)
{
    if (leadByte < 0x80)
        return 1;
    if (leadByte >= 0xC0 && leadByte <= 0xDF)
        return 2;
    if (leadByte >= 0xE0 && leadByte <= 0xEF)
        return 3;
    if (leadByte >= 0xF0 && leadByte <= 0xF7)
        return 4;
    return 1;
}

bool isAllHex(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, isHexDigit);
}

// Takes the first character of each of the first two words, parted by blanks or tabs: "jo van dam"
// gives "JV". Only single bytes are put in upper case; a longer sequence is copied as it is, so
// "élan vital" gives "éV".
std::string authorInitials(std::string_view name)
{
    auto takeCharacter = [&](std::size_t at, std::string& out) {
        std::size_t length = std::min(utf8SequenceLength(static_cast<unsigned char>(name[at])), name.size() - at);
        if (length == 1)
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(name[at])));
        else
            out.append(name.substr(at, length));
        return length;
    };

    std::string initials;
    int taken = 0;
    bool atWordStart = true;
    for (std::size_t at = 0; at < name.size() && taken < 2;) {
        if (name[at] == ' ' || name[at] == '\t') {
            atWordStart = true;
            ++at;
            continue;
        }
        if (!atWordStart) {
            at += std::min(utf8SequenceLength(static_cast<unsigned char>(name[at])), name.size() - at);
            continue;
        }
        at += takeCharacter(at, initials);
        atWordStart = false;
        ++taken;
    }
    // Falls back to the first blank, so the result is empty only for an empty name.
    if (initials.empty() && !name.empty())
        takeCharacter(0, initials); // a name of blanks only
    return initials;
}

std::expected<std::string, std::error_code> tryToUtf8(std::wstring_view text)
{
    if (text.size() >= maxCodeUnits)
        return std::unexpected(std::make_error_code(std::errc::value_too_large));
    std::string out;
    out.reserve(text.size());
    for (wchar_t unit : text) {
        // As unsigned, a negative wchar_t becomes a value above 0x10FFFF, which isScalarValue
        // refuses.
        auto c = static_cast<std::uint32_t>(unit);
        appendUtf8(out, isScalarValue(c) ? static_cast<char32_t>(c) : replacementCharacter);
    }
    return out;
}

std::expected<std::wstring, std::error_code> tryToWide(std::string_view text)
{
    if (text.size() >= maxCodeUnits)
        return std::unexpected(std::make_error_code(std::errc::value_too_large));
    static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");
    std::wstring out;
    // Enough for the whole result: each character decoded consumes at least one byte.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out += static_cast<wchar_t>(decodeUtf8(text, i));
    return out;
}

} // namespace vantor
