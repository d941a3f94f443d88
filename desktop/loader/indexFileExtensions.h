#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * The signatures of the extensions a git index file holds ("TREE", "link",
 * "FSMN" …), in the order they stand, read from the file's whole bytes for
 * object ids of `idBytes` (20 for SHA-1, 32 for SHA-256). Nothing when the
 * bytes are no index of version 2, 3 or 4 that ends where its entries and
 * extensions say, followed by its checksum: an index cut short, of another
 * object format or of a later version than git writes.
 */
std::optional<std::vector<std::string>> indexFileExtensions(std::string_view index, std::size_t idBytes);

/** One entry of an index file, as views into its bytes. */
struct IndexFileEntry {
    /** ctime and mtime (seconds, nanoseconds), dev, ino, mode, uid, gid and size: 32 bits each, big-endian. */
    std::string_view statData;
    /** Its name as stored: in version 4 after how much of the previous entry's name it drops. */
    std::string_view name;
};

/** The entries of an index file in their order; nothing where indexFileExtensions answers nothing. */
std::optional<std::vector<IndexFileEntry>> indexFileEntries(std::string_view index, std::size_t idBytes);

} // namespace vantor::desktop
