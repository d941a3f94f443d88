/*
 * Turns line counts into short display texts, with words in place of numbers where a file is
 * binary or large.
 */
#include "desktop/kit/lineCountsText.h"

#include "desktop/kit/diffNotice.h"
#include "desktop/loader/workingChanges.h"

namespace vantor::desktop {

std::string lineCountsText(int added, int removed, bool binary)
{
    if (binary)
        return std::string(binaryFileText);
    return "+" + std::to_string(added) + " \u2212" + std::to_string(removed);
}

// With 2 binary files among 5 the counts stay and the binary part follows a dot. When every file
// is binary the counts are left empty, as they would say nothing.
LineTotalsText lineTotalsText(int added, int removed, std::size_t binaryFiles, std::size_t files)
{
    if (binaryFiles == 0)
        return { "+" + std::to_string(added), "\u2212" + std::to_string(removed), {} };
    const std::string binary = std::to_string(binaryFiles) + " " + std::string(binaryFileText);
    if (binaryFiles >= files)
        return { {}, {}, binary };
    return { "+" + std::to_string(added), "\u2212" + std::to_string(removed), "\u00B7 " + binary };
}

// A large size is tested first because it replaces the counts. The leading spaces belong to the
// suffix, so a change with nothing to show adds no blank.
std::string changeCountsSuffix(const WorkingFileChange& change)
{
    if (change.largeSize)
        return "   " + largeFileText(*change.largeSize);
    if (change.added != 0 || change.removed != 0 || change.binary)
        return "   " + lineCountsText(change.added, change.removed, change.binary);
    return {};
}

} // namespace vantor::desktop
