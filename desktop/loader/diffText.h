#pragma once

// One file's diff as the loader reads it, within limits: a diff a person can
// read is read whole; a larger one is cut, or not asked of git at all, and
// says how large it is, so a page can offer it on request instead of
// spending minutes and gigabytes on it unasked.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace vantor::desktop {

/** How much of one file's diff a loader query reads. */
struct DiffLimits {
    /** A version of the file larger than this is not diffed at all: git would take minutes over it. */
    std::uint64_t fileBytes = 0;
    /** The diff text kept: git's output up to this many bytes … */
    std::uint64_t keptBytes = 0;
    /** … and lines, whichever comes first. */
    std::uint64_t keptLines = 0;
    /** git's output read in all, the part past the kept text only counted, before git is stopped. */
    std::uint64_t countedBytes = 0;
};

/** What the diff views read first: a few MiB, some thousands of lines. */
inline constexpr DiffLimits readableDiffLimits { 4u << 20, 4u << 20, 20'000, 64u << 20 };

/**
 * What they read when the user asks for a large diff anyway: any file, and
 * far more of its diff, still bounded in memory (some 200 MB of display rows
 * at most); git is stopped at the end of it.
 */
inline constexpr DiffLimits requestedDiffLimits { std::numeric_limits<std::uint64_t>::max(), 48u << 20, 400'000,
                                                  48u << 20 };

/** What a diff query found out beside the text. */
struct DiffExtent {
    enum Read : std::int32_t {
        whole = 0,   // the text is git's whole diff
        cut = 1,     // git's diff went on past the limits: the text holds its first lines
        skipped = 2, // a version of the file passed DiffLimits::fileBytes: git was not asked, the text is empty
    };
    Read read = whole;
    /** Of git's whole diff (cut: as far as it was counted). */
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0;
    /** cut: git wrote more than DiffLimits::countedBytes, so bytes and lines are a lower bound. */
    bool countStopped = false;
    /** Bytes of the file before and after the change; none for a side without the file (added, deleted) or unknown. */
    std::optional<std::uint64_t> oldSize;
    std::optional<std::uint64_t> newSize;
    /** A working-tree file git does not track yet, or one a stash keeps untracked: the diff shows it as added. */
    bool untracked = false;
    /** The name the file had before a staged move its diff shows paired, as git pairs it; empty for any other diff. */
    std::string movedFrom;

    friend bool operator==(const DiffExtent&, const DiffExtent&) = default;
};

struct DiffText {
    std::string text; // git's diff output, unchanged (cut: whole lines only)
    DiffExtent extent;
};

} // namespace vantor::desktop
