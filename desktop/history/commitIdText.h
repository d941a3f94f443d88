#pragma once

#include "desktop/history/partialSHA1.h"

#include <string>

namespace vantor::desktop {

/** Writes the 40 lowercase hexadecimal digits of `id` to out[0..39] (no terminator). */
inline void writeCommitIdText(const PartialSHA1& id, char* out)
{
    constexpr char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < id.bytes.size(); ++i) {
        out[2 * i] = digits[id.bytes[i] >> 4];
        out[2 * i + 1] = digits[id.bytes[i] & 0x0F];
    }
}

/** The 40 lowercase hexadecimal digits of `id`. */
std::string commitIdText(const PartialSHA1& id);

} // namespace vantor::desktop
