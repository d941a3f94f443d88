#pragma once

// The diff model: one file of a unified diff, its hunks and their lines.
// Plain values; a DiffFile owns its hunks and each hunk owns its lines.

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::diff {

/** One body line of a hunk. */
struct DiffLine {
    enum Kind : std::int32_t { Context = 0, Added = 1, Removed = 2 };

    std::int32_t kind = Context;
    std::int32_t oldLineNo = 0; // 0 for an added line, or when the number is unknown
    std::int32_t newLineNo = 0; // 0 for a removed line, or when the number is unknown
    std::string text;           // without the marker and without a trailing carriage return

    friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

/** One "@@" section. */
struct DiffHunk {
    std::int32_t oldStart = 0; // 0 when the header gives no readable number
    std::int32_t oldCount = 0; // 1 when the header omits it
    std::int32_t newStart = 0;
    std::int32_t newCount = 0;
    std::string header; // the whole header line, section text included, without the line end
    std::vector<DiffLine> lines;

    friend bool operator==(const DiffHunk&, const DiffHunk&) = default;
};

/**
 * One file of a diff. Paths are the bytes git printed after "--- " and
 * "+++ " (one "a/" or "b/" removed; "/dev/null" for the missing side of an
 * added or deleted file); they may be empty (a patch without those lines) and
 * need not be UTF-8. A default-constructed DiffFile is the empty diff.
 */
struct DiffFile {
    std::string oldPath;
    std::string newPath;
    std::vector<DiffHunk> hunks;
    /** git said "Binary files … differ" or gave a binary patch: there are no lines to show. */
    bool binary = false;

    /** No paths, no hunks and not binary: nothing to show. */
    bool isEmpty() const { return oldPath.empty() && newPath.empty() && hunks.empty() && !binary; }

    friend bool operator==(const DiffFile&, const DiffFile&) = default;
};

} // namespace vantor::diff
