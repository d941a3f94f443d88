#pragma once
// Paths shortened to fit a row.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantor::desktop {

/**
 * A path longer than `maxBytes` becomes "…" followed by its tail of at most
 * `maxBytes` bytes, cut at a UTF-8 character boundary (so the tail may be
 * shorter); a shorter one is returned unchanged. Bytes that are not UTF-8
 * count as one character each.
 */
std::string keepPathTail(std::string_view path, std::size_t maxBytes);

/** A directory as a changed-file row shows it: keepPathTail with 24 bytes. */
std::string shortenDirectory(const std::string& directory);

/** A path in double quotes, as messages name a folder or file (isolatedName: it never reorders the message). */
std::string quotedPath(const std::filesystem::path& path);

} // namespace vantor::desktop
