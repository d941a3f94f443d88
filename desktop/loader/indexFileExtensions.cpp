#include "desktop/loader/indexFileExtensions.h"

#include <cstdint>

namespace vantor::desktop {

namespace {

constexpr std::size_t headerBytes = 12;     // "DIRC", the version, the number of entries
constexpr std::size_t entryStatBytes = 40;  // ctime, mtime, dev, ino, mode, uid, gid and size, 32 bits each
constexpr std::uint32_t extendedFlag = 0x4000;

std::optional<std::uint32_t> bigEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    if (at > bytes.size() || bytes.size() - at < width)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

/** Where the entry that starts at `at` ends; nothing when it does not end before `end`. */
std::optional<std::size_t> entryEnd(std::string_view index, std::size_t at, std::size_t end, std::uint32_t version,
                                    std::size_t idBytes)
{
    std::size_t name = at + entryStatBytes + idBytes;
    const auto flags = bigEndian(index.substr(0, end), name, 2);
    if (!flags)
        return std::nullopt;
    name += 2;
    if (*flags & extendedFlag) {
        if (version < 3)
            return std::nullopt;
        name += 2;
    }
    if (version == 4) {
        // The name begins with how much of the previous entry's name it drops, a varint.
        while (name < end && (static_cast<unsigned char>(index[name]) & 0x80))
            ++name;
        ++name;
    }
    const std::size_t nul = name < end ? index.substr(0, end).find('\0', name) : std::string_view::npos;
    if (nul == std::string_view::npos)
        return std::nullopt;
    if (version == 4)
        return nul + 1;
    // Versions 2 and 3 pad an entry with one to eight NULs to a multiple of eight bytes.
    const std::size_t padded = at + ((nul - at + 8) & ~std::size_t(7));
    if (padded > end || index.substr(nul, padded - nul).find_first_not_of('\0') != std::string_view::npos)
        return std::nullopt;
    return padded;
}

} // namespace

std::optional<std::vector<std::string>> indexFileExtensions(std::string_view index, std::size_t idBytes)
{
    if (index.size() < headerBytes + idBytes || !index.starts_with("DIRC"))
        return std::nullopt;
    const std::uint32_t version = *bigEndian(index, 4, 4);
    if (version < 2 || version > 4)
        return std::nullopt;
    const std::size_t end = index.size() - idBytes; // the checksum follows
    std::size_t at = headerBytes;
    for (std::uint32_t entries = *bigEndian(index, 8, 4); entries > 0; --entries) {
        const auto next = entryEnd(index, at, end, version, idBytes);
        if (!next)
            return std::nullopt;
        at = *next;
    }
    std::vector<std::string> signatures;
    while (at < end) {
        const auto size = bigEndian(index.substr(0, end), at + 4, 4);
        if (!size || *size > end - at - 8)
            return std::nullopt;
        signatures.emplace_back(index.substr(at, 4));
        at += 8 + *size;
    }
    return signatures;
}

} // namespace vantor::desktop
