#include "desktop/kit/pathText.h"

namespace vantor::desktop {

namespace {

constexpr std::size_t keptBytes = 24;

bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

std::string shortenDirectory(const std::string& directory)
{
    if (directory.size() <= keptBytes)
        return directory;
    std::size_t start = directory.size() - keptBytes;
    // Step forward past the rest of a character the cut would split, but only
    // over a real sequence: at most three continuation bytes after a lead byte.
    std::size_t skip = 0;
    while (start + skip < directory.size() && skip < 3 && isContinuationByte(static_cast<unsigned char>(directory[start + skip])))
        ++skip;
    std::size_t lead = start;
    while (lead > 0 && start - lead < 3 && isContinuationByte(static_cast<unsigned char>(directory[lead])))
        --lead;
    const auto leadByte = static_cast<unsigned char>(directory[lead]);
    if (skip > 0 && leadByte >= 0xC0)
        start += skip;
    return "\u2026" + directory.substr(start);
}

} // namespace vantor::desktop
