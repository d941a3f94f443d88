#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace vantor::desktop {

/**
 * A commit id as the 20 bytes of its SHA-1 object name, in the order of the
 * hexadecimal text: byte i holds digits 2i (high nibble) and 2i+1.
 */
struct PartialSHA1 {
    std::array<std::uint8_t, 20> bytes {};

    // Compared in three loads a side rather than through a call to memcmp: the
    // lane layout compares ids hundreds of times a row.
    friend bool operator==(const PartialSHA1& a, const PartialSHA1& b)
    {
        std::uint64_t a0, a1, b0, b1;
        std::uint32_t a2, b2;
        std::memcpy(&a0, a.bytes.data(), 8);
        std::memcpy(&b0, b.bytes.data(), 8);
        std::memcpy(&a1, a.bytes.data() + 8, 8);
        std::memcpy(&b1, b.bytes.data() + 8, 8);
        std::memcpy(&a2, a.bytes.data() + 16, 4);
        std::memcpy(&b2, b.bytes.data() + 16, 4);
        return ((a0 ^ b0) | (a1 ^ b1) | std::uint64_t(a2 ^ b2)) == 0;
    }
};

/**
 * The first 8 bytes of the id as one little-endian value. Ids are already
 * uniformly distributed, so no mixing happens here; the hash maps that use it
 * apply their own.
 */
struct PartialSHA1Hash {
    std::size_t operator()(const PartialSHA1& id) const noexcept;
};

/**
 * A value exactly when `text` is 40 hexadecimal digits (either case). Nothing
 * is trimmed. Never throws.
 */
std::optional<PartialSHA1> parsePartialSHA1(std::string_view text) noexcept;

} // namespace vantor::desktop
