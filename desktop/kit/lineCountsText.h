#pragma once
// What a list of changed files says of a file's lines.

#include <cstddef>
#include <string>
#include <string_view>

namespace vantor::desktop {

struct WorkingFileChange;

/** What a changed-file row says in place of line counts for a file git diffs as binary. */
inline constexpr std::string_view binaryFileText = "binary";

/** "+12 −3" (the removed count after U+2212), or binaryFileText for a binary file. */
std::string lineCountsText(int added, int removed, bool binary);

/**
 * What the total of some changed files says, in three pieces shown side by
 * side: the text lines they add and remove ("+12", "−3") and, where some of
 * them are binary, how many ("· 2 binary"), as their rows say "binary" in
 * place of counts. Files that are all binary count no lines: "2 binary"
 * stands alone. Pieces with nothing to say are empty.
 */
struct LineTotalsText {
    std::string added;
    std::string removed;
    std::string binary;
};
LineTotalsText lineTotalsText(int added, int removed, std::size_t binaryFiles, std::size_t files);

/**
 * What a row of changed files says after a file's name: three spaces and the
 * size of a file too large to count (largeFileText), or of its counts where
 * it has some or is binary; nothing else.
 */
std::string changeCountsSuffix(const WorkingFileChange& change);

} // namespace vantor::desktop
