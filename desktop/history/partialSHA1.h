#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantor::desktop {

/**
 * A commit id as the 20 bytes of its SHA-1 object name, in the order of the
 * hexadecimal text: byte i holds digits 2i (high nibble) and 2i+1.
 */
struct PartialSHA1 {
    std::array<std::uint8_t, 20> bytes {};

    friend bool operator==(const PartialSHA1&, const PartialSHA1&) = default;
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
