#include "desktop/loader/patchExcerpts.h"

#include "desktop/loader/gitRepoLoaderHelpers.h"

#include <algorithm>

namespace vantor::desktop {

namespace {

/** Longer than any "diff --git" line git prints for paths a file system holds. */
constexpr std::uint64_t longestHeader = 64 * 1024;

} // namespace

PatchExcerpts::PatchExcerpts(std::vector<FileChange>& files, const std::vector<std::string>& paths,
                             std::uint64_t keptBytes, std::uint64_t keptLines)
    : m_files(files)
    , m_bytesLeft(keptBytes)
    , m_linesLeft(keptLines)
{
    for (std::size_t i = 0; i < paths.size() && i < files.size(); ++i)
        m_fileByHeaderPath.emplace(quoteCStyle("b/" + paths[i]), i);
}

void PatchExcerpts::feed(std::string_view piece)
{
    while (!piece.empty()) {
        const std::size_t end = piece.find('\n');
        const std::string_view part = piece.substr(0, end);
        // A line is held only as far as it could still be kept or matched as a header.
        const std::uint64_t room = std::max(m_bytesLeft == unlimited ? m_bytesLeft : m_bytesLeft + 1, longestHeader);
        if (!m_partialTooLong && m_partial.size() + part.size() <= room)
            m_partial += part;
        else if (!m_partialTooLong) {
            m_partial += part.substr(0, std::size_t(room - m_partial.size()));
            m_partialTooLong = true;
        }
        if (end == std::string_view::npos)
            return;
        piece.remove_prefix(end + 1);
        // A line cut short is past what is left to keep, so it ends the keeping like any line
        // that does not fit; a header that long names no file of the commit.
        takeLine(m_partial);
        m_partial.clear();
        m_partialTooLong = false;
    }
}

void PatchExcerpts::finish()
{
    if (!m_partial.empty())
        takeLine(m_partial);
    m_partial.clear();
    m_partialTooLong = false;
}

std::optional<std::size_t> PatchExcerpts::fileOfHeader(std::string_view header) const
{
    // The header names "a/<old> b/<new>" without a separator that a path could not hold,
    // so try every " b/" (or quoted " \"b/") from the left: the first hit is the longest path.
    for (std::size_t at = header.find(' '); at != std::string_view::npos; at = header.find(' ', at + 1)) {
        std::string_view candidate = header.substr(at + 1);
        if (!candidate.starts_with("b/") && !candidate.starts_with("\"b/"))
            continue;
        auto found = m_fileByHeaderPath.find(std::string(candidate));
        if (found != m_fileByHeaderPath.end())
            return found->second;
    }
    return std::nullopt;
}

void PatchExcerpts::takeLine(std::string_view line)
{
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    if (line.empty())
        return;
    if (line.starts_with("diff ")) {
        m_current = fileOfHeader(line.substr(5));
        m_inHeader = true;
        m_keptOfSection = 0;
        return;
    }
    if (!m_current)
        return;
    if (m_inHeader) {
        if (line.starts_with("@@"))
            m_inHeader = false;
        else if (line.starts_with("index ") || line.starts_with("--- ") || line.starts_with("+++ "))
            return;
    }
    if (m_keptOfSection >= linesPerFile)
        return;
    if (m_linesLeft == 0 || line.size() + 1 > m_bytesLeft) {
        m_linesLeft = 0; // whole lines in order: nothing after the first line that does not fit
        return;
    }
    FileChange& file = m_files[*m_current];
    file.patch += line;
    file.patch += '\n';
    ++m_keptOfSection;
    m_bytesLeft -= line.size() + 1;
    if (m_linesLeft != unlimited)
        --m_linesLeft;
}

} // namespace vantor::desktop
