#pragma once
// Paths shortened to fit a row.

#include <string>

namespace vantor::desktop {

/**
 * A directory longer than 24 bytes becomes "…" followed by its tail of at most
 * 24 bytes, cut at a UTF-8 character boundary (so the tail may be shorter); a
 * shorter one is returned unchanged. Bytes that are not UTF-8 count as one
 * character each.
 */
std::string shortenDirectory(const std::string& directory);

} // namespace vantor::desktop
