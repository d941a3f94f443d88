#pragma once

// Which mounted file system a path lies on, told from the mount table alone:
// nothing on the way is looked up, so a share that stopped answering cannot
// hold the question.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

/** One mount, as a line of /proc/self/mountinfo tells it. */
struct Mount {
    std::uint64_t id = 0;
    std::uint64_t parentId = 0;
    std::string device;                // "major:minor": every mount of one file system (binds too) has the same
    std::filesystem::path mountPoint;  // where it is mounted

    bool operator==(const Mount&) const = default;
};

/** The mounts of a mountinfo text, in its order; a line that cannot be read is left out. */
std::vector<Mount> parseMountInfo(std::string_view mountInfo);

/** This process's mounts; none when the table cannot be read. */
std::vector<Mount> readMountTable();

/**
 * The mount that `path` (absolute and normal) reaches as written, walked
 * down from the root as the kernel walks the table: at each mount the
 * shallowest mount on it that the path lies in, which is the top one where
 * mounts are stacked, and which hides any mounted deeper on the same parent
 * before it. A link on the way that leads to another file system is not
 * followed (that would ask the file system). Null when the table has no root.
 */
const Mount* mountHolding(const std::vector<Mount>& mounts, const std::filesystem::path& path);

/** The mount with that id; null when there is none. */
const Mount* mountNumbered(const std::vector<Mount>& mounts, std::uint64_t id);

/** `path` made absolute (asking for the working folder only) and normal: as mountHolding takes it. */
std::filesystem::path normalAbsolute(const std::filesystem::path& path);

} // namespace vantor
