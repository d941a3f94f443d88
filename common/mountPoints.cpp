#include "common/mountPoints.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>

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

/** The next blank-separated field of `line`, taken off its front. */
std::string_view takeField(std::string_view& line)
{
    const std::size_t blank = line.find(' ');
    const std::string_view field = line.substr(0, blank);
    line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
    return field;
}

std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/** "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT ...": the fields a mount is known by. */
std::optional<Mount> parseLine(std::string_view line)
{
    const auto id = number(takeField(line));
    const auto parentId = number(takeField(line));
    const std::string_view device = takeField(line);
    takeField(line); // the root of the mount within its file system
    const std::string_view mountPoint = takeField(line);
    if (!id || !parentId || device.find(':') == std::string_view::npos || !mountPoint.starts_with('/'))
        return std::nullopt;
    return Mount { *id, *parentId, std::string(device), unescapeOctal(mountPoint) };
}

std::size_t depthOf(const std::filesystem::path& path)
{
    return std::size_t(std::ranges::count_if(path, [](const std::filesystem::path& part) { return !part.empty(); }));
}

/** Whether `path` is `folder` or lies in it, component by component; both normal. */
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

std::vector<Mount> parseMountInfo(std::string_view mountInfo)
{
    std::vector<Mount> mounts;
    while (!mountInfo.empty()) {
        const std::size_t end = mountInfo.find('\n');
        if (auto mount = parseLine(mountInfo.substr(0, end)))
            mounts.push_back(std::move(*mount));
        mountInfo.remove_prefix(end == std::string_view::npos ? mountInfo.size() : end + 1);
    }
    return mounts;
}

std::vector<Mount> readMountTable()
{
    std::ifstream file("/proc/self/mountinfo");
    const std::string table { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    return parseMountInfo(table);
}

const Mount* mountHolding(const std::vector<Mount>& mounts, const std::filesystem::path& path)
{
    std::vector<const Mount*> holding; // in table order
    for (const Mount& mount : mounts) {
        if (liesIn(path, mount.mountPoint))
            holding.push_back(&mount);
    }
    const auto mountedOn = [&](const Mount& parent) {
        return std::ranges::count_if(holding, [&](const Mount* child) { return child != &parent && child->parentId == parent.id; }) != 0;
    };
    // The bottom of "/": mounted on nothing the path reaches.
    const Mount* reached = nullptr;
    for (const Mount* mount : holding) {
        const bool onAnother = std::ranges::any_of(holding, [&](const Mount* parent) {
            return parent != mount && parent->id == mount->parentId;
        });
        if (!onAnother && mount->mountPoint == "/") {
            reached = mount;
            break;
        }
    }
    // Down the mounts the path passes: on each, the shallowest mounted on it. A mount stacked on
    // another at the same point is the shallowest of all, and one mounted on a folder above an
    // older mount of the same parent hides that one.
    for (std::size_t step = 0; reached && step < holding.size() && mountedOn(*reached); ++step) {
        const Mount* next = nullptr;
        for (const Mount* child : holding) {
            if (child != reached && child->parentId == reached->id
                && (!next || depthOf(child->mountPoint) <= depthOf(next->mountPoint)))
                next = child;
        }
        reached = next;
    }
    return reached;
}

const Mount* mountNumbered(const std::vector<Mount>& mounts, std::uint64_t id)
{
    const auto found = std::ranges::find(mounts, id, &Mount::id);
    return found == mounts.end() ? nullptr : &*found;
}

std::filesystem::path normalAbsolute(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error); // asks for the working folder only
    return (error ? path : absolute).lexically_normal();
}

} // namespace vantor
