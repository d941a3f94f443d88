#include "common/mountPoints.h"

#include <fstream>
#include <iterator>
#include <string>

namespace vantor {

namespace {

/** mountinfo writes a blank, a tab, a line break and a backslash in a path as "\040", "\011", "\012", "\134". */
std::string unescapeOctal(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    for (std::size_t at = 0; at < field.size(); ++at) {
        const auto isOctal = [&](std::size_t i) { return i < field.size() && field[i] >= '0' && field[i] <= '7'; };
        if (field[at] == '\\' && isOctal(at + 1) && isOctal(at + 2) && isOctal(at + 3)) {
            text += char(((field[at + 1] - '0') << 6) | ((field[at + 2] - '0') << 3) | (field[at + 3] - '0'));
            at += 3;
        } else {
            text += field[at];
        }
    }
    return text;
}

/** The fifth blank-separated field of a mountinfo line: the mount point. */
std::string_view mountPointField(std::string_view line)
{
    for (int skipped = 0; skipped < 4; ++skipped) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            return {};
        line.remove_prefix(blank + 1);
    }
    return line.substr(0, line.find(' '));
}

/** Whether `path` is `folder` or lies in it, component by component. */
bool liesIn(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto inPath = path.begin();
    for (auto inFolder = folder.begin(); inFolder != folder.end(); ++inFolder, ++inPath) {
        if (inFolder->empty())
            continue; // the empty last component of "/a/"
        if (inPath == path.end() || *inPath != *inFolder)
            return false;
    }
    return true;
}

} // namespace

std::filesystem::path mountPointOf(const std::filesystem::path& path, std::string_view mountInfo)
{
    std::filesystem::path best;
    std::size_t bestDepth = 0;
    while (!mountInfo.empty()) {
        const std::size_t end = mountInfo.find('\n');
        const std::string_view line = mountInfo.substr(0, end);
        mountInfo.remove_prefix(end == std::string_view::npos ? mountInfo.size() : end + 1);
        const std::filesystem::path mountPoint = unescapeOctal(mountPointField(line));
        if (mountPoint.empty() || !liesIn(path, mountPoint))
            continue;
        const auto depth = std::size_t(std::distance(mountPoint.begin(), mountPoint.end()));
        // Of two mounts on one point the later lies on top: it is the one the path reaches.
        if (best.empty() || depth >= bestDepth) {
            best = mountPoint;
            bestDepth = depth;
        }
    }
    return best;
}

std::filesystem::path mountPointOf(const std::filesystem::path& path)
{
    std::ifstream file("/proc/self/mountinfo");
    const std::string table { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error); // asks for the working folder only
    return mountPointOf((error ? path : absolute).lexically_normal(), table);
}

} // namespace vantor
