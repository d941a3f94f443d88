#pragma once

// How a path check tells its asker where it has got to: before each step
// that may wait on a file system, the check program notes which mount it has
// reached, so that a check the kernel holds is known to wait on that file
// system, whatever the path's text says. A link can lead a path onto another
// file system than the mount table tells from its text. The check writes a
// record each time it reaches another mount; the asker reads the last one
// once it has let the check go.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantor {

struct PathCheckProgress {
    std::uint64_t mountId = 0;   // the mount reached, as /proc/self/mountinfo numbers it
    std::size_t placeLength = 0; // how many bytes of the path's text led there: a link's name leads where it leads

    bool operator==(const PathCheckProgress&) const = default;
};

/** "mount ID LENGTH\n". */
std::string encodePathCheckProgress(const PathCheckProgress& progress);

/** The last whole record in what a check has written so far; nothing when there is none. */
std::optional<PathCheckProgress> lastPathCheckProgress(std::string_view written);

} // namespace vantor
