#pragma once
// What a list of changed files says of a file's lines.

#include <string>
#include <string_view>

namespace vantor::desktop {

/** What a changed-file row says in place of line counts for a file git diffs as binary. */
inline constexpr std::string_view binaryFileText = "binary";

/** "+12 −3" (the removed count after U+2212), or binaryFileText for a binary file. */
std::string lineCountsText(int added, int removed, bool binary);

} // namespace vantor::desktop
