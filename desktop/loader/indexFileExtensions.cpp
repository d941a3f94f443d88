#include "desktop/loader/indexFileExtensions.h"

#include <cstdint>
#include <utility>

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

/** Where the entry that starts at `at` ends, and its name; nothing when it does not end before `end`. */
std::optional<std::pair<std::size_t, std::string_view>> entryEnd(std::string_view index, std::size_t at, std::size_t end,
                                                                 std::uint32_t version, std::size_t idBytes)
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
    const std::size_t stored = name;
    if (version == 4) {
        // The name begins with how much of the previous entry's name it drops, a varint.
        while (name < end && (static_cast<unsigned char>(index[name]) & 0x80))
            ++name;
        ++name;
    }
    const std::size_t nul = name < end ? index.substr(0, end).find('\0', name) : std::string_view::npos;
    if (nul == std::string_view::npos)
        return std::nullopt;
    const std::string_view storedName = index.substr(stored, nul - stored);
    if (version == 4)
        return std::pair(nul + 1, storedName);
    // Versions 2 and 3 pad an entry with one to eight NULs to a multiple of eight bytes.
    const std::size_t padded = at + ((nul - at + 8) & ~std::size_t(7));
    if (padded > end || index.substr(nul, padded - nul).find_first_not_of('\0') != std::string_view::npos)
        return std::nullopt;
    return std::pair(padded, storedName);
}

/** An index file's entries and its extensions' signatures. */
struct IndexFileLayout {
    std::vector<IndexFileEntry> entries;
    std::vector<std::string> extensions;
};

/** The layout of `index`, its entries only when `withEntries`; nothing where indexFileExtensions answers nothing. */
std::optional<IndexFileLayout> indexFileLayout(std::string_view index, std::size_t idBytes, bool withEntries)
{
    if (index.size() < headerBytes + idBytes || !index.starts_with("DIRC"))
        return std::nullopt;
    const std::uint32_t version = *bigEndian(index, 4, 4);
    if (version < 2 || version > 4)
        return std::nullopt;
    const std::size_t end = index.size() - idBytes; // the checksum follows
    std::size_t at = headerBytes;
    IndexFileLayout layout;
    for (std::uint32_t entries = *bigEndian(index, 8, 4); entries > 0; --entries) {
        const auto next = entryEnd(index, at, end, version, idBytes);
        if (!next)
            return std::nullopt;
        if (withEntries)
            layout.entries.push_back({index.substr(at, entryStatBytes), next->second});
        at = next->first;
    }
    while (at < end) {
        const auto size = bigEndian(index.substr(0, end), at + 4, 4);
        if (!size || *size > end - at - 8)
            return std::nullopt;
        layout.extensions.emplace_back(index.substr(at, 4));
        at += 8 + *size;
    }
    return layout;
}

} // namespace

std::optional<std::vector<std::string>> indexFileExtensions(std::string_view index, std::size_t idBytes)
{
    auto layout = indexFileLayout(index, idBytes, false);
    if (!layout)
        return std::nullopt;
    return std::move(layout->extensions);
}

std::optional<std::vector<IndexFileEntry>> indexFileEntries(std::string_view index, std::size_t idBytes)
{
    auto layout = indexFileLayout(index, idBytes, true);
    if (!layout)
        return std::nullopt;
    return std::move(layout->entries);
}

} // namespace vantor::desktop
