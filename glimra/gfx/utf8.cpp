#include "glimra/gfx/utf8.h"

namespace glimra::gfx {

char32_t decodeUtf8(const char*& pos, const char* end)
{
    if (pos >= end)
        return 0;
    auto lead = static_cast<unsigned char>(*pos++);
    if (lead < 0x80)
        return lead;
    int continuations;
    char32_t value;
    if (lead >= 0xC0 && lead <= 0xDF) {
        continuations = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        continuations = 3;
        value = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < continuations; ++i) {
        if (pos >= end)
            return 0xFFFD;
        auto next = static_cast<unsigned char>(*pos);
        if ((next & 0xC0) != 0x80)
            return 0xFFFD; // not consumed: it may start the next character
        ++pos;
        value = (value << 6) | (next & 0x3F);
    }
    return value;
}

} // namespace glimra::gfx
