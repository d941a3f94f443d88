#pragma once
// What a list of changed files says of a file's lines.

#include <string>
#include <string_view>

namespace vantor::desktop {

struct WorkingFileChange;

/** What a changed-file row says in place of line counts for a file git diffs as binary. */
inline constexpr std::string_view binaryFileText = "binary";

/** "+12 −3" (the removed count after U+2212), or binaryFileText for a binary file. */
std::string lineCountsText(int added, int removed, bool binary);

/**
 * What a row of changed files says after a file's name: three spaces and the
 * size of a file too large to count (largeFileText), or of its counts where
 * it has some or is binary; nothing else.
 */
std::string changeCountsSuffix(const WorkingFileChange& change);

} // namespace vantor::desktop
