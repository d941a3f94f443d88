#pragma once

// A commit's patch shared out among its files as git writes it: each file
// keeps the first lines of its own part, within a budget for them all, so
// a patch of any length costs no more memory than the budget.

#include "desktop/loader/detailInfo.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

class PatchExcerpts {
public:
    static constexpr int linesPerFile = 40;
    static constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

    /**
     * Fills the patch of each of `files` (which must outlive this) from
     * `git -c core.quotePath=false show --first-parent` output. Sections are
     * matched to files by the "b/" path in their "diff --git" line, so a
     * file that git prints in two sections (a type change) gets both;
     * `paths` holds each file's full new path. A section keeps its first
     * lines up to linesPerFile, without its header lines: a type change
     * shows the start of its new content however long the old one was. The lines kept,
     * each with its line end, count against `keptBytes` and `keptLines`
     * across all files: from the first line past either, no more is kept.
     */
    PatchExcerpts(std::vector<FileChange>& files, const std::vector<std::string>& paths,
                  std::uint64_t keptBytes = unlimited, std::uint64_t keptLines = unlimited);

    /** The next piece of the patch; its last line may go on in the next piece. */
    void feed(std::string_view piece);

    /** The patch ended: a last line without a line end counts too. */
    void finish();

private:
    void takeLine(std::string_view line);
    std::optional<std::size_t> fileOfHeader(std::string_view header) const;

    std::vector<FileChange>& m_files;
    boost::unordered_flat_map<std::string, std::size_t> m_fileByHeaderPath;
    int m_keptOfSection = 0; // lines the current section has kept
    std::optional<std::size_t> m_current;
    bool m_inHeader = false;
    std::uint64_t m_bytesLeft;
    std::uint64_t m_linesLeft;
    std::string m_partial;         // the start of a line whose end has not come yet
    bool m_partialTooLong = false; // the rest of that line is not kept: too long to be kept or matched
};

} // namespace vantor::desktop
