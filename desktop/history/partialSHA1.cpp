/*
 * Decodes hexadecimal commit ids through a 256-entry table built at compile time, and hashes the
 * decoded ids.
 */
#include "desktop/history/partialSHA1.h"

#include <cstring>

namespace vantor::desktop {

namespace {

constexpr std::array<std::uint8_t, 256> makeHexTable()
{
    std::array<std::uint8_t, 256> table {};
    // 0xFF marks a character that is no digit; the loops below overwrite the 22 valid ones.
    for (auto& value : table)
        value = 0xFF;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    return table;
}

constexpr auto hexTable = makeHexTable();

} // namespace

std::size_t PartialSHA1Hash::operator()(const PartialSHA1& id) const noexcept
{
    std::uint64_t value = 0;
    // Starting at byte 7 leaves byte 0 lowest, whatever the machine's byte order.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | id.bytes[static_cast<std::size_t>(i)];
    return static_cast<std::size_t>(value);
}

std::optional<PartialSHA1> parsePartialSHA1(std::string_view text) noexcept
{
    if (text.size() != 40)
        return std::nullopt;
    std::array<std::uint8_t, 40> values;
    std::uint8_t invalid = 0;
    for (std::size_t i = 0; i < 40; ++i) {
        // Without the cast, a byte above 0x7F could index negatively where char is signed.
        values[i] = hexTable[static_cast<unsigned char>(text[i])];
        invalid |= values[i];
    }
    // Every valid digit is below 16; one 0xFF entry sets the top bit.
    if (invalid & 0x80)
        return std::nullopt;
    PartialSHA1 id;
    // For example "3f" gives 3 and 15, so (3 << 4) | 15 = 0x3F.
    for (std::size_t i = 0; i < 20; ++i)
        id.bytes[i] = static_cast<std::uint8_t>((values[2 * i] << 4) | values[2 * i + 1]);
    return id;
}

} // namespace vantor::desktop
