#include "desktop/kit/lineCountsText.h"

namespace vantor::desktop {

std::string lineCountsText(int added, int removed, bool binary)
{
    if (binary)
        return std::string(binaryFileText);
    return "+" + std::to_string(added) + " \u2212" + std::to_string(removed);
}

} // namespace vantor::desktop
