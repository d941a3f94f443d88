#include "desktop/loader/indexRefreshGain.h"

#include "desktop/loader/indexFileExtensions.h"

namespace vantor::desktop {

namespace {

// The 32-bit fields of an entry's stat data, in their order.
enum class StatField : std::size_t { ctimeSeconds, ctimeNanoseconds, mtimeSeconds, mtimeNanoseconds, device, inode, mode, uid, gid, size };

std::uint32_t statField(std::string_view statData, StatField which)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(statData[std::size_t(which) * 4 + i]);
    return value;
}

/**
 * Whether git checks the entry's file by its content whatever its stats
 * say: it was modified in the second the index was written, or later (git
 * built without nanosecond timestamps compares seconds only, the most it
 * ever checks).
 */
bool racilyClean(std::string_view statData, const struct timespec& indexWritten)
{
    return statField(statData, StatField::mtimeSeconds) >= static_cast<std::uint32_t>(indexWritten.tv_sec);
}

/** A submodule's entry: git refreshes it without reading a file. */
bool gitlink(std::string_view statData)
{
    return (statField(statData, StatField::mode) & 0170000) == 0160000;
}

/** Only the size changed, to 0: git smudged an entry whose file changed in the tick the index was written. */
bool smudged(std::string_view original, std::string_view refreshed)
{
    constexpr std::size_t sizeAt = std::size_t(StatField::size) * 4;
    return statField(refreshed, StatField::size) == 0 && statField(original, StatField::size) != 0
        && original.substr(0, sizeAt) == refreshed.substr(0, sizeAt);
}

} // namespace

std::optional<IndexRefreshGain> IndexRefreshGain::of(std::string_view original, const struct timespec& originalWritten,
                                                     std::string_view refreshed, const struct timespec& refreshedWritten,
                                                     std::size_t idBytes)
{
    const auto before = indexFileEntries(original, idBytes);
    const auto after = indexFileEntries(refreshed, idBytes);
    if (!before || !after || before->size() != after->size())
        return std::nullopt;
    IndexRefreshGain gain;
    for (std::size_t i = 0; i < after->size(); ++i) {
        const IndexFileEntry& was = (*before)[i];
        const IndexFileEntry& is = (*after)[i];
        if (was.name != is.name)
            return std::nullopt;
        const bool read = was.statData != is.statData || racilyClean(was.statData, originalWritten);
        if (!read || gitlink(is.statData) || racilyClean(is.statData, refreshedWritten) || smudged(was.statData, is.statData))
            continue;
        ++gain.files;
        gain.bytes += statField(is.statData, StatField::size);
    }
    return gain;
}

} // namespace vantor::desktop
