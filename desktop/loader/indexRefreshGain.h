#pragma once

#include <ctime>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantor::desktop {

/**
 * What an index refreshed by git saves the loads after it: the files git
 * read whole to find them unchanged that a status on the index before it
 * would read again, each time, and that one on the refreshed index reads no
 * more.
 */
struct IndexRefreshGain {
    std::size_t files = 0;
    std::uint64_t bytes = 0; // their sizes as the refreshed index gives them

    /**
     * Between `original`, an index file's bytes, last written at
     * `originalWritten`, and `refreshed`, what git wrote of it at
     * `refreshedWritten`, for object ids of `idBytes`. A file counts when
     * its entry's stats changed, or it was racily clean (as new as the
     * index, which git then reads to tell), and is neither racily clean in
     * the refreshed index nor smudged there (size 0: a change git found in
     * the tick the index was written). Nothing when the two do not hold the
     * same entries in the same order.
     */
    static std::optional<IndexRefreshGain> of(std::string_view original, const struct timespec& originalWritten,
                                              std::string_view refreshed, const struct timespec& refreshedWritten,
                                              std::size_t idBytes);
};

} // namespace vantor::desktop
