#include "desktop/kit/pathText.h"

#include "common/isolatedName.h"
#include "common/textHelpers.h"

namespace vantor::desktop {

namespace {

constexpr std::size_t shownDirectoryBytes = 24;

} // namespace

std::string keepPathTail(std::string_view path, std::size_t maxBytes)
{
    if (path.size() <= maxBytes)
        return std::string(path);
    std::size_t start = path.size() - maxBytes;
    // Step forward past the rest of a character the cut would split, but only
    // over a real sequence: at most three continuation bytes after a lead byte.
    std::size_t skip = 0;
    while (start + skip < path.size() && skip < 3 && isUtf8ContinuationByte(path[start + skip]))
        ++skip;
    std::size_t lead = start;
    while (lead > 0 && start - lead < 3 && isUtf8ContinuationByte(path[lead]))
        --lead;
    const auto leadByte = static_cast<unsigned char>(path[lead]);
    if (skip > 0 && leadByte >= 0xC0)
        start += skip;
    return "\u2026" + std::string(path.substr(start));
}

std::string shortenDirectory(const std::string& directory)
{
    return keepPathTail(directory, shownDirectoryBytes);
}

std::string quotedPath(const std::filesystem::path& path) { return "\"" + isolatedName(path.string()) + "\""; }

} // namespace vantor::desktop
