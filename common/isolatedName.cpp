#include "common/isolatedName.h"

#include "common/textHelpers.h"

namespace vantor {

namespace {

constexpr std::string_view firstStrongIsolate = "\u2068";
constexpr std::string_view popDirectionalIsolate = "\u2069";

/** The code point at `text[i]`, advancing `i`; a byte that starts no valid sequence is read alone as 0. */
char32_t readCharacter(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8SequenceLength(lead);
    if (length == 1 || i + length > text.size()) {
        ++i;
        return lead < 0x80 ? lead : 0;
    }
    char32_t c = lead & (0xFF >> (length + 1));
    for (std::size_t n = 1; n < length; ++n) {
        if (!isUtf8ContinuationByte(text[i + n])) {
            ++i;
            return 0;
        }
        c = (c << 6) | (static_cast<unsigned char>(text[i + n]) & 0x3F);
    }
    i += length;
    return c;
}

bool isIsolateInitiator(char32_t c) { return c >= 0x2066 && c <= 0x2068; }

bool canReorder(char32_t c)
{
    return (c >= 0x0590 && c < 0x0900)       // Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan, Mandaic
        || (c >= 0xFB1D && c < 0xFE00)       // Hebrew and Arabic presentation forms
        || (c >= 0xFE70 && c < 0xFF00)       // Arabic presentation forms B
        || (c >= 0x10800 && c < 0x11000)     // the right-to-left scripts of the supplementary plane
        || (c >= 0x1E800 && c < 0x1F000)     // Mende Kikakui, Adlam, Siyaq numbers, Arabic mathematics
        || c == 0x200F                       // right-to-left mark
        || (c >= 0x202A && c <= 0x202E)      // embeddings and overrides
        || (c >= 0x2066 && c <= 0x2069);     // isolates
}

} // namespace

bool canReorderNeighbours(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        // ASCII and the letters below U+0590 (Latin, Greek, Cyrillic...) cannot: a byte's look tells.
        if (static_cast<unsigned char>(text[i]) < 0xD6) {
            ++i;
            continue;
        }
        if (canReorder(readCharacter(text, i)))
            return true;
    }
    return false;
}

std::string isolatedName(std::string_view name)
{
    if (!canReorderNeighbours(name))
        return std::string(name);
    std::string out;
    out.reserve(name.size() + 2 * popDirectionalIsolate.size());
    out += firstStrongIsolate;
    std::size_t open = 0; // the name's own isolates not closed yet
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t start = i;
        const char32_t c = readCharacter(name, i);
        if (c == 0x2069) {
            if (open == 0)
                continue; // it would close the name's isolate
            --open;
        } else if (isIsolateInitiator(c)) {
            ++open;
        }
        out += name.substr(start, i - start);
    }
    for (; open > 0; --open)
        out += popDirectionalIsolate;
    out += popDirectionalIsolate;
    return out;
}

} // namespace vantor
