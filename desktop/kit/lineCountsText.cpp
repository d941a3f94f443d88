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

std::string changeCountsSuffix(const WorkingFileChange& change)
{
    if (change.largeSize)
        return "   " + largeFileText(*change.largeSize);
    if (change.added != 0 || change.removed != 0 || change.binary)
        return "   " + lineCountsText(change.added, change.removed, change.binary);
    return {};
}

} // namespace vantor::desktop
