#include "common/isolatedName.h"

#include "common/textHelpers.h"

namespace vantor {

namespace {

constexpr std::string_view firstStrongIsolate = "\u2068";
constexpr std::string_view popDirectionalIsolate = "\u2069";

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
        if (canReorder(decodeUtf8(text, i)))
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
        const char32_t c = decodeUtf8(name, i);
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
