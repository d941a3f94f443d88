#pragma once

// The diff model: one file of a unified diff, its hunks and their lines.
// Plain values; a DiffFile owns its hunks and each hunk owns its lines.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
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
 *
 * A type change (a symbolic link, file or submodule put in the place of
 * another kind) is one DiffFile: git prints it as the path's deletion and then
 * its addition, whose hunks follow one another here, with both paths the file's.
 * A change of mode alone ("chmod +x") has no hunk, and no paths either: git
 * names the file only in the "diff --git" line, which is not read.
 */
struct DiffFile {
    std::string oldPath;
    std::string newPath;
    std::vector<DiffHunk> hunks;
    /** git said "Binary files … differ" or gave a binary patch: there are no lines to show. */
    bool binary = false;
    /**
     * The modes git's header gave ("100644", "100755", "120000", "160000"):
     * the old one from "old mode" or "deleted file mode", the new one from
     * "new mode" or "new file mode"; empty where git gave none.
     */
    std::string oldMode;
    std::string newMode;

    /** No paths, no hunks, not binary and no change of mode: nothing to show. */
    bool isEmpty() const { return oldPath.empty() && newPath.empty() && hunks.empty() && !binary && !changesMode(); }

    /** Both modes given and not the same: the permission bits changed, or the kind of object (changesType). */
    bool changesMode() const { return !oldMode.empty() && !newMode.empty() && oldMode != newMode; }

    /** Both modes given and of another kind of object: not a change of the permission bits alone. */
    bool changesType() const;

    friend bool operator==(const DiffFile&, const DiffFile&) = default;
};

/** The kind of object a git mode names (its bits 0170000: 0100000 a file, 0120000 a link…); -1 for text that is no mode. */
inline std::int32_t modeKind(std::string_view mode)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(mode.data(), mode.data() + mode.size(), value, 8);
    if (mode.empty() || error != std::errc {} || end != mode.data() + mode.size())
        return -1;
    return std::int32_t(value & 0170000);
}

inline bool DiffFile::changesType() const
{
    const std::int32_t oldKind = modeKind(oldMode);
    const std::int32_t newKind = modeKind(newMode);
    return oldKind > 0 && newKind > 0 && oldKind != newKind;
}

} // namespace vantor::diff
