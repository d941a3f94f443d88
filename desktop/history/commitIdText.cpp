/*
 * Returns an id's hex text, passing the length because no terminator is written.
 */
#include "desktop/history/commitIdText.h"

namespace vantor::desktop {

std::string commitIdText(const PartialSHA1& id)
{
    char text[40];
    writeCommitIdText(id, text);
    return std::string(text, sizeof text);
}

} // namespace vantor::desktop
